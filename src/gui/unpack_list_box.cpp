#include "unpack_list_box.h"

#include <QDropEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

#include "list_box_tools.h"

namespace zelq {

namespace {

constexpr int kRowHeight = 16;
constexpr int kHintMargin = 10;

// Draws an entry's text from the top-left corner of its row, without margin.
class EntryDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const bool selected = item.state.testFlag(QStyle::State_Selected);
        painter->fillRect(item.rect, selected ? item.palette.highlight() : item.palette.base());
        painter->setFont(item.font);
        painter->setPen(selected ? item.palette.color(QPalette::HighlightedText) : item.palette.color(QPalette::Text));
        painter->drawText(item.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, item.text);
    }
};

} // namespace

UnpackListBox::UnpackListBox(QWidget *parent)
    : QListView(parent)
{
    setModel(&model_);
    setItemDelegate(new EntryDelegate(this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DropOnly);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTextElideMode(Qt::ElideNone);
}

bool UnpackListBox::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QListView::viewportEvent(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString entry = index.data(Qt::DisplayRole).toString();
    if (index.isValid() && EntryWidth(this, entry) > width() - kHintMargin)
        QToolTip::showText(help->globalPos(), entry, this);
    else
        QToolTip::hideText();
    return true;
}

void UnpackListBox::keyPressEvent(QKeyEvent *event)
{
    Q_EMIT KeyDown(*event);
    // The view's own Copy would put the current entry on the clipboard over the selection.
    const bool ctrlC = event->modifiers().testFlag(Qt::ControlModifier) && event->key() == Qt::Key_C;
    if (ctrlC || event->matches(QKeySequence::Copy))
        return;
    QListView::keyPressEvent(event);
}

void UnpackListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListView::mouseDoubleClickEvent(event);
    Q_EMIT DoubleClicked();
}

void UnpackListBox::dragEnterEvent(QDragEnterEvent *event)
{
    if (AcceptsDragFrom(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void UnpackListBox::dragMoveEvent(QDragMoveEvent *event)
{
    if (AcceptsDragFrom(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void UnpackListBox::dropEvent(QDropEvent *event)
{
    if (!AcceptsDragFrom(event->source())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    Q_EMIT DroppedFromSource();
}

} // namespace zelq
