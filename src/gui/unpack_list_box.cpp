/*
 * Holds the entries the user edits by keys, paste and drops. Additions go through MergeEntries,
 * which gives the model a whole new list; removals take out the selected rows and measure the
 * rest. Both end in EntriesChanged, whose flag tells them apart. A drop adds nothing by itself: it
 * emits DroppedFromSource and leaves the rest to the receiver.
 */
#include "gui/unpack_list_box.h"

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QScrollBar>

#include "core/unpack_list/unpack_list.h"
#include "gui/list_box_tools.h"
#include "gui/list_entry_delegate.h"

namespace zelq {

namespace {

constexpr int kRowHeight = 16;
constexpr int kHintMargin = 10;

} // namespace

UnpackListBox::UnpackListBox(QWidget *parent) : QListView(parent)
{
    setModel(&model_);
    setItemDelegate(new ListEntryDelegate(kRowHeight, this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DropOnly);
    setTextElideMode(Qt::ElideNone);
    // No horizontal scrolling until an extent is set.
    SetHorizontalExtent(this, 0);
}

void UnpackListBox::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // Rows span the whole extent, so Qt would scroll back to their left end whenever an entry
    // becomes current; like a list box, only scroll vertically to it.
    const int horizontal = horizontalScrollBar()->value();
    QListView::scrollTo(index, hint);
    horizontalScrollBar()->setValue(horizontal);
}

bool UnpackListBox::viewportEvent(QEvent *event)
{
    // Hint requests end here; passed on, they would reach the delegate's own tooltip handling.
    if (event->type() != QEvent::ToolTip)
        return QListView::viewportEvent(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    ShowEntryHint(this, *help, HintAt(help->pos()));
    return true;
}

QString UnpackListBox::HintAt(const QPoint &point) const
{
    const QModelIndex index = indexAt(point);
    // In a box 200 pixels wide, an entry of 191 pixels shows its whole text in the hint and one of
    // 190 does not.
    return EntryHint(index, index.isValid() && EntryWidth(this, index.data().toString()) > width() - kHintMargin);
}

void UnpackListBox::MergeEntries(const QStringList &additions)
{
    model_.SetEntries(MergeSorted(model_.Entries(), additions));
    Q_EMIT EntriesChanged(true);
}

void UnpackListBox::PasteClipboardToList()
{
    if (const QString text = QGuiApplication::clipboard()->text(); !text.isEmpty())
        MergeEntries(SplitPastedText(text));
}

void UnpackListBox::RemoveSelectedEntries()
{
    // The rows go first, since MyHScroll measures what is left. It can only lower MaxItemWidth,
    // which suits a removal; MergeEntries leaves the extent alone.
    model_.RemoveRows(SelectedRows(this));
    MyHScroll(this);
    Q_EMIT EntriesChanged(false);
}

void UnpackListBox::keyPressEvent(QKeyEvent *event)
{
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    if (event->key() == Qt::Key_Delete)
        RemoveSelectedEntries();
    else if (ctrl && event->key() == Qt::Key_A)
        selectAll();
    else if (ctrl && event->key() == Qt::Key_C)
        CopySelectionToClipboard(this);
    else if (ctrl && event->key() == Qt::Key_V)
        PasteClipboardToList();
    // The view's own Copy would put the current entry on the clipboard over the selection.
    else if (!event->matches(QKeySequence::Copy))
        QListView::keyPressEvent(event);
}

void UnpackListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The base class runs first, so receivers see the selection as the click left it. The signal
    // also comes for a double-click on empty space.
    QListView::mouseDoubleClickEvent(event);
    Q_EMIT DoubleClicked();
}

void UnpackListBox::dragEnterEvent(QDragEnterEvent *event)
{
    // A drag from another program has a null source, which AcceptsDragFrom refuses.
    if (AcceptsDragFrom(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void UnpackListBox::dragMoveEvent(QDragMoveEvent *event)
{
    // The base class is not called, so the model's own drop rules have no say.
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
