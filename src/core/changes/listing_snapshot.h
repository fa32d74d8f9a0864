#pragma once

#include <QString>

#include <optional>

#include "core/changes/package_snapshot.h"

namespace zelq {

// The long listing's part in "Load contents". The unpacker is asked for its long listing
// (-L) first; when the listing file then holds one, its snapshot gives the tree its lines and
// becomes the baseline of the next load (LoadedContents). When it does not (an unpacker that knows only -l, or
// one that reports "[ERROR]"), the file goes and the load runs the short listing as always.

// The snapshot of the long listing in `contentsFile`, or nothing. With a snapshot, the file
// then holds its short listing, which the tree is loaded from as after -l; without one, the
// file is deleted, since nothing in it is of use.
std::optional<PackageSnapshot> TakeLongListing(const QString &contentsFile);

} // namespace zelq
