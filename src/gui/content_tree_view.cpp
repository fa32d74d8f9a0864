#include "gui/content_tree_view.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include "core/tree/content_tree_model.h"
#include "core/tree/tree_search.h"
#include "gui/list_box_tools.h"

namespace zelq {

ContentTreeView::ContentTreeView(QWidget *parent) : QTreeView(parent)
{
    header()->hide();
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows of one height let the view place a million rows without asking for each one's size.
    setUniformRowHeights(true);
    setExpandsOnDoubleClick(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    // Long names scroll instead of ending in "...": the one column is as wide as the widest row
    // drawn, not stretched to the box.
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Fixed);
}

void ContentTreeView::ShowModel(ContentTreeModel *model)
{
    model_ = model;
    setModel(model_);
    connect(model_, &QAbstractItemModel::modelReset, this, &ContentTreeView::ForgetSearches);
    connect(model_, &QAbstractItemModel::modelReset, this, &ContentTreeView::ForgetWidths);
    ApplyWidth();
}

const ContentTree &ContentTreeView::Tree() const { return model_->Tree(); }

std::vector<NodeId> ContentTreeView::SelectedNodes() const
{
    // Straight from the selection's ranges: selectedRows() tests every row against every range,
    // which takes minutes for a selection of many separate nodes.
    std::vector<NodeId> nodes;
    if (!selectionModel()) // the model was taken away as the window closes
        return nodes;
    for (const QItemSelectionRange &range : selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            nodes.push_back(model_->NodeOf(model_->index(row, 0, range.parent())));
    }
    return ResolveSelection(Tree(), std::move(nodes));
}

void ContentTreeView::RevealNode(NodeId node)
{
    const QModelIndex index = model_->IndexOf(node);
    if (!index.isValid())
        return;
    // From the bottom up: a folder inside a collapsed one is only marked expanded, and the
    // rows are laid out once, when the outermost folder opens. Open folders are left alone:
    // asking the view to expand one costs a search through all rows shown.
    for (QModelIndex ancestor = index.parent(); ancestor.isValid(); ancestor = ancestor.parent()) {
        if (!isExpanded(ancestor))
            expand(ancestor);
    }
    scrollTo(index, QAbstractItemView::EnsureVisible);
}

void ContentTreeView::ShowSearchHit(NodeId node)
{
    const QModelIndex index = model_->IndexOf(node);
    if (!index.isValid())
        return;
    selectionModel()->clearSelection();
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    RevealNode(node);
    SetHighlightedNode(node);
}

void ContentTreeView::SetHighlightedNode(NodeId node)
{
    if (highlighted_ == node)
        return;
    highlighted_ = node;
    viewport()->update();
}

void ContentTreeView::keyboardSearch(const QString &search)
{
    if (search.isEmpty() || Tree().IsEmpty())
        return;
    // A text that goes on may still match the last hit; a new one looks past it.
    const bool continues = TypingGoesOn();
    sinceLastKey_.start();
    typed_ = continues ? typed_ + search : search;
    const NodeId hit =
        FindIncrementalMatch(Tree(), model_->NodeOf(currentIndex()), continues, IncrementalSearch(typed_));
    if (hit == NoNode)
        return;
    selectionModel()->setCurrentIndex(model_->IndexOf(hit), QItemSelectionModel::ClearAndSelect);
    RevealNode(hit);
}

void ContentTreeView::keyPressEvent(QKeyEvent *event)
{
    handlingKey_ = true;
    QTreeView::keyPressEvent(event);
    handlingKey_ = false;
}

void ContentTreeView::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeView::mouseReleaseEvent(event);
    Q_EMIT MouseReleased();
}

void ContentTreeView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTreeView::currentChanged(current, previous);
    SetHighlightedNode(NoNode);
    if (handlingKey_ && current.isValid() && model_->hasChildren(current) && !isExpanded(current))
        expand(current);
}

QColor ContentTreeView::MarkColour(quint8 mark)
{
    if (mark & NewFile)
        return QColor(0, 128, 0);
    if (mark & ChangedContent)
        return QColor(192, 80, 0);
    if (mark & HoldsChanges)
        return QColor(0, 80, 160);
    return {};
}

void ContentTreeView::ShowOnlyChanged(bool onlyChanged)
{
    const NodeId current = model_->NodeOf(currentIndex());
    model_->SetOnlyChanged(onlyChanged);
    if (current != RootNode)
        RevealNode(current);
    if (const QModelIndex index = model_->IndexOf(current); index.isValid())
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

void ContentTreeView::SetNoChangesNote(const QString &note)
{
    noChangesNote_ = note;
    viewport()->update();
}

QString ContentTreeView::ShownNote() const
{
    const bool empty = model_ && model_->OnlyChanged() && model_->rowCount() == 0;
    return empty ? noChangesNote_ : QString();
}

void ContentTreeView::paintEvent(QPaintEvent *event)
{
    widestDrawn_ = 0;
    QTreeView::paintEvent(event);
    if (widestDrawn_ > widestRow_) {
        widestRow_ = widestDrawn_;
        ApplyWidth();
    }
    if (const QString note = ShownNote(); !note.isEmpty()) {
        constexpr int kMargin = 8;
        QPainter painter(viewport());
        painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        painter.drawText(viewport()->rect().adjusted(kMargin, kMargin, -kMargin, -kMargin),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, note);
    }
}

void ContentTreeView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem row = option;
    if (highlighted_ != NoNode && model_->NodeOf(index) == highlighted_)
        row.state |= QStyle::State_Selected;
    // A selected row keeps the selection's text colour, so that its text stays readable.
    if (const QColor colour = MarkColour(quint8(index.data(ContentTreeModel::ChangeMarkRole).toUInt()));
        colour.isValid())
        row.palette.setColor(QPalette::Text, colour);
    QTreeView::drawRow(painter, row, index);
    widestDrawn_ = std::max(widestDrawn_, RowEnd(index));
}

bool ContentTreeView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        ShowEntryHint(this, *help, HintAt(help->pos()));
        return true;
    }
    const bool handled = QTreeView::viewportEvent(event);
    if (event->type() == QEvent::Resize)
        ApplyWidth();
    return handled;
}

QString ContentTreeView::HintAt(const QPoint &point) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return {};
    const int start = visualRect(index).left();
    const int end = RowEnd(index) - horizontalOffset();
    return EntryHint(index, start < 0 || end > viewport()->width());
}

void ContentTreeView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    const int horizontal = horizontalScrollBar()->value();
    QTreeView::scrollTo(index, hint);
    horizontalScrollBar()->setValue(horizontal);
}

int ContentTreeView::RowEnd(const QModelIndex &index) const
{
    // The row's cell starts after the indentation of its level.
    return visualRect(index).left() + horizontalOffset() + sizeHintForIndex(index).width();
}

void ContentTreeView::ApplyWidth()
{
    if (model())
        header()->resizeSection(0, std::max(widestRow_, viewport()->width()));
}

void ContentTreeView::ForgetWidths()
{
    widestRow_ = 0;
    ApplyWidth();
}

void ContentTreeView::ForgetSearches()
{
    highlighted_ = NoNode;
    typed_.clear();
    sinceLastKey_.invalidate();
}

} // namespace zelq
