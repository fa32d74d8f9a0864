#pragma once

#include <QStringList>

#include "core/changes/snapshot_difference.h"
#include "core/tree/change_marks.h"
#include "core/tree/content_tree.h"

namespace zelq {

// The marks of the nodes of `tree` that are new or changed files in `difference`, which was
// made for the snapshots the tree was loaded with.
ChangeMarks MarkChanges(const ContentTree &tree, const SnapshotDifference &difference);

// The shortest unpack list that extracts exactly the new and changed files: folder entries
// (res\folder\*.*) where every file below a folder is new or changed, file entries otherwise,
// in the list's sort order (see MergeSorted).
QStringList ChangedFilesUnpackList(const ContentTree &tree, const ChangeMarks &marks);

} // namespace zelq
