#include "content_tree_view.h"

#include <QHeaderView>

namespace zelq {

ContentTreeView::ContentTreeView(QWidget *parent)
    : QTreeView(parent)
{
    header()->hide();
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    setExpandsOnDoubleClick(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
}

} // namespace zelq
