#pragma once

#include <QString>

#include "core/changes/snapshot_difference.h"

namespace zelq {

// The word for a change in the language of `languageIndex` (0 Russian, else English).
QString ChangeName(FileChange change, int languageIndex);

// How many files are new, changed and removed.
struct ChangeCounts {
    qsizetype added = 0;
    qsizetype changed = 0;
    qsizetype removed = 0;
};
ChangeCounts CountChanges(const SnapshotDifference &difference);

// One line that sums the difference up: "New: 2, changed: 1, removed: 0".
QString ChangeSummary(const SnapshotDifference &difference, int languageIndex);

// A changed file's path (below res/, '/' between the parts) as the program shows every packed
// path, in the tree, the unpack list and the new files window: "res\gui\a.png".
QString ShownPath(const QString &path);

// The report of what changed as plain text, for the clipboard and for saving: the summary,
// then one line per file, "<change>\t<size in bytes>\t<shown path>", each line ended by
// CR LF, in the difference's order.
QString ChangeReportText(const SnapshotDifference &difference, int languageIndex);

} // namespace zelq
