#pragma once

#include <QFont>
#include <QStringList>

#include "gui/program_state.h"

class QAbstractItemView;
class QHelpEvent;
class QListView;
class QModelIndex;

namespace zelq {

// Helpers shared by the unpack list and the new files list; the hints also by the content tree.

// The numbers of the selected rows, ascending.
QList<int> SelectedRows(const QListView *list);

// The selected entries in list order.
QStringList SelectedEntries(const QListView *list);

// Puts the selected entries on the clipboard, each followed by one CR; nothing happens when
// no entry is selected.
void CopySelectionToClipboard(const QListView *list);

// Lowers `maxItemWidth` (the unpack list's is the program-wide MaxItemWidth) to the widest
// remaining entry and sets the list's horizontal scroll range from it. Window events are
// handled while it measures a long list; entries removed meanwhile are not read.
void MyHScroll(QListView *list, int &maxItemWidth = MaxItemWidth);

// Makes the list scroll horizontally over `pixels` of content width.
void SetHorizontalExtent(QListView *list, int pixels);
// The content width last set by SetHorizontalExtent; 0 before.
int HorizontalExtent(const QListView *list);

// The font the list draws an entry in: the unpack list draws its folder entries bold.
QFont EntryFont(const QListView *list, const QString &entry);

// The width of an entry's text in the font the list draws it in, on one line without kerning.
int EntryWidth(const QListView *list, const QString &entry);

// The hint of an entry of a list or of the tree: its whole text when the box's edge cuts it,
// then what the entry's own hint says (Qt::ToolTipRole); empty for none.
QString EntryHint(const QModelIndex &index, bool cutByEdge);

// Answers a hint request of a list's or the tree's viewport with `hint`, or hides the hint
// shown when there is none.
void ShowEntryHint(QAbstractItemView *view, const QHelpEvent &request, const QString &hint);

} // namespace zelq
