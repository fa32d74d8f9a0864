#include "gui/list_entry_delegate.h"

#include <QListView>
#include <QPainter>

#include <algorithm>

#include "gui/list_box_tools.h"
#include "gui/unpack_list_model.h"

namespace zelq {

ListEntryDelegate::ListEntryDelegate(int rowHeight, QObject *parent)
    : QStyledItemDelegate(parent), rowHeight_(rowHeight)
{
}

QSize ListEntryDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Every row is as wide as the box or the scroll extent, whichever is wider: with uniform
    // row sizes a row measured on its own entry would give every row the last entry's width.
    const auto *list = qobject_cast<const QListView *>(option.widget);
    const int width = list ? std::max(list->maximumViewportSize().width(), HorizontalExtent(list)) : 0;
    return {width, rowHeight_};
}

void ListEntryDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const bool selected = item.state.testFlag(QStyle::State_Selected);
    // An entry that extracts nothing of the loaded contents is greyed, like a disabled control.
    const bool matchesNothing = index.data(UnpackListModel::NoMatchRole).toBool();
    const QColor textColor = selected         ? item.palette.color(QPalette::HighlightedText)
                             : matchesNothing ? item.palette.color(QPalette::Disabled, QPalette::Text)
                                              : item.palette.color(QPalette::Text);
    painter->save();
    painter->fillRect(item.rect, selected ? item.palette.highlight() : item.palette.base());
    // Measured widths are sums of character advances, so the text is drawn without kerning.
    QFont font = item.font;
    font.setKerning(false);
    painter->setFont(font);
    painter->setPen(textColor);
    painter->drawText(item.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, item.text);
    if (item.state.testFlag(QStyle::State_HasFocus)) {
        painter->setPen(QPen(textColor, 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(item.rect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

} // namespace zelq
