#pragma once

#include <QStyledItemDelegate>

namespace zelq {

// Draws a list box entry as the program's lists show it: one row of a fixed height that spans
// the box and the list's horizontal scroll extent, filled with the selection colour when
// selected, the text from the row's top-left corner without margin and never cut at the row's
// end, and a dotted focus rectangle around the focused entry. An unpack-list entry that matches
// nothing of the loaded contents is drawn in the greyed text colour.
class ListEntryDelegate final : public QStyledItemDelegate {
public:
    ListEntryDelegate(int rowHeight, QObject *parent);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int rowHeight_;
};

} // namespace zelq
