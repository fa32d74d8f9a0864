#pragma once

#include <QString>

#include <optional>

#include "core/changes/package_snapshot.h"
#include "core/changes/snapshot_difference.h"
#include "core/tree/change_marks.h"
#include "core/tree/content_tree.h"

namespace zelq {

// The long listing's part in "Load contents". The unpacker is asked for its long listing
// (-L) first; when the listing file then holds one, its snapshot gives the tree its lines and
// becomes the baseline of the next load. When it does not (an unpacker that knows only -l, or
// one that reports "[ERROR]"), the file goes and the load runs the short listing as always.

// The snapshot of the long listing in `contentsFile`, or nothing. With a snapshot, the file
// then holds its short listing, which the tree is loaded from as after -l; without one, the
// file is deleted, since nothing in it is of use.
std::optional<PackageSnapshot> TakeLongListing(const QString &contentsFile);

// What changed since the previous load.
struct LoadedChanges {
    bool compared = false; // a baseline was there to compare with
    SnapshotDifference difference;
    ChangeMarks marks; // for `tree`
};

// Compares `current` (what the tree was loaded from) with the snapshot saved in
// `snapshotFile`, then saves `current` there, atomically, as the next load's baseline. A
// missing or unreadable baseline compares nothing. A failed save is not the load's failure:
// the older baseline stays and the next load compares with it.
LoadedChanges CompareWithBaseline(const QString &snapshotFile, const PackageSnapshot &current, const ContentTree &tree);

} // namespace zelq
