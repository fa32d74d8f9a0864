#pragma once

#include <QString>

#include <optional>

#include "core/base/job_progress.h"
#include "core/base/result.h"
#include "core/tree/content_tree.h"
#include "core/tree/listing.h"

namespace zelq {

class ContentTreeModel;

// Reads a listing file as text (byte-order mark or ANSI code page; see DecodeText) and cuts it
// into lines at CR LF, LF or CR, as SplitLines does. The file stays where it is. A file too
// long to be held ("File too large") is refused before it is read; a NUL fails the reading with
// the number of its line (sListingLineHasNul). Cancel stops the reading: then there is no
// listing.
Result<std::optional<Listing>> ReadListing(const QString &path, JobProgress &progress);

// True when the first line holds "[ERROR]" (letter case counts, anywhere in the line): the
// unpacker could not list the packages and said why in that line.
bool ListingReportsError(const Listing &listing);
// The same test on the first line of a listing file; false when it can't be read.
bool ListingFileReportsError(const QString &path);

// Adds every line, in order, below the top-level node "res", as the path "res/" + line. Before
// each line it stops when Cancel was asked for, keeping what was added. The listing is
// released before the tree is finished.
ContentTree BuildTree(Listing listing, JobProgress &progress);

enum class TreeLoad {
    Replaced,  // the model holds the new tree (partly built, when cancelled during the build)
    Cancelled, // Cancel while the file was read: the tree is unchanged
};

// Loads the listing file into the model, the steps of "Load contents" that need no window:
//  1. a missing file fails with the system's text and the path;
//  2. the file is read (a failure leaves it in place; a file too large is not read at all and
//     a file with a NUL not used, and both are deleted; Cancel stops the reading and keeps
//     the tree) and deleted;
//  3. a first line holding "[ERROR]" fails with that line, the tree kept;
//  4. the lines are sorted, the model cleared, the tree built (see BuildTree) and shown.
// An empty listing gives an empty tree, without the node "res".
Result<TreeLoad> LoadContentTree(const QString &contentsFile, ContentTreeModel &model, JobProgress &progress);

} // namespace zelq
