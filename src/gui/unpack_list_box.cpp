#include "gui/unpack_list_box.h"

#include <QDropEvent>
#include <QHelpEvent>
#include <QScrollBar>
#include <QToolTip>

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
    if (event->type() != QEvent::ToolTip)
        return QListView::viewportEvent(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const QString hint = HintAt(help->pos());
    if (!hint.isEmpty())
        QToolTip::showText(help->globalPos(), hint, this);
    else
        QToolTip::hideText();
    return true;
}

QString UnpackListBox::HintAt(const QPoint &point) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return {};
    QStringList lines;
    const QString entry = index.data(Qt::DisplayRole).toString();
    if (EntryWidth(this, entry) > width() - kHintMargin)
        lines.append(entry);
    if (const QString match = index.data(Qt::ToolTipRole).toString(); !match.isEmpty())
        lines.append(match);
    return lines.join(u'\n');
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
