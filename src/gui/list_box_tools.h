#pragma once

class QListWidget;

namespace zelq {

// Helpers that the unpack list and the new files list share.

// Puts the selected entries on the clipboard in list order, each followed by one CR.
void CopySelectionToClipboard(QListWidget *list);

// Lowers MaxItemWidth to the width of the widest entry when that is narrower, then makes
// MaxItemWidth + 10 the list's scrollable width. Handles window events between entries, so a
// long list keeps the window responsive; entries removed meanwhile are not read.
void MyHScroll(QListWidget *list);

// Makes `extent` pixels the list's scrollable width, and keeps it so when the list lays out
// its entries again.
void SetHorizontalExtent(QListWidget *list, int extent);

} // namespace zelq
