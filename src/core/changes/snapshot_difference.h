#pragma once

#include "core/changes/file_changes.h"
#include "core/changes/package_snapshot.h"

namespace zelq {

// What changed from `baseline` to `current`. Paths are compared as the tree sorts them, with
// letter case ignored (Collation's equality): a file whose path changed only in letter case
// is the same file, unchanged when its size and CRC-32 are, Changed under its new path
// otherwise; it is never New plus Removed. Files are told apart by size and CRC-32. A file
// that became a folder is the file Removed and the files below the folder New (and the other
// way round). When a snapshot holds one path several times (a later package replacing an
// earlier one's file), its last entry counts, as the unpacker extracts the last one.
SnapshotDifference CompareSnapshots(const PackageSnapshot &baseline, const PackageSnapshot &current);

} // namespace zelq
