#pragma once

#include <QString>

#include <optional>

#include "core/base/job_progress.h"
#include "core/base/result.h"
#include "core/changes/package_snapshot.h"
#include "core/jobs/child_runner.h"
#include "core/jobs/job_window.h"
#include "core/jobs/listing_script.h"
#include "core/tree/listing_loader.h"

namespace zelq {

class ContentTreeModel;

// What "Load contents" works with.
struct LoadInputs {
    QString unpackerExe;
    QString packDir;
    QString unpackDir;     // checked like the packages folder, though the listing does not use it
    QString contentsFile;  // where the listing goes
    QString listingScript; // where the listing script goes, on a platform that needs one
};

enum class LoadEnd {
    TreeReplaced, // the model holds the new tree (partly built, when cancelled during the build)
    TreeKept,     // a check, the listing or the load failed, or Cancel came during the listing or the reading
    Quit,         // the program quits: the wait for the listing was given up, nothing else done
};

// "Load contents": has the unpacker list the packages into the listing file (through the
// listing script where the platform needs one) and loads the listing into the tree. The
// unpacker is asked for its long listing first; when it gives one, the tree is loaded from it
// and its snapshot is kept for the window; otherwise the short listing runs as always. The
// listing is of use only whole: Cancel during a listing run ends the unpacker and the job.
class LoadJob {
public:
    LoadJob(LoadInputs inputs, ChildRunner &runner, JobWindow &window, JobProgress &progress, ContentTreeModel &model);

    // The whole job: the path checks, the listing file's place (a link there goes, anything
    // else but a file is named; see ClearFilePlace), busy mode, RunLongListing, and without a
    // long listing WriteListingScript, RunListing and CheckListingRun; then LoadTree, idle
    // again. Messages go to the window as they come.
    LoadEnd Run();

    enum class LongListing { Taken, None, Quit, Cancelled };
    // The long listing (-L), silently: whatever goes wrong, the short listing runs next and
    // reports it. Taken: the snapshot is kept and the listing file holds its short listing.
    // Cancelled: Cancel ended the unpacker, and the job ends with the tree as it was.
    // An unpacker that gave no long listing but loaded with the short one is not asked again
    // while the program runs, until its file changes.
    LongListing RunLongListing();
    // The snapshot of the long listing the tree was loaded from; none after a short listing.
    std::optional<PackageSnapshot> TakeSnapshot() { return std::move(snapshot_); }

    // Writes the listing script when the platform needs one; a script that can't be made or
    // written is reported, and one that can't be written is removed.
    Result<> WriteListingScript() const;
    Result<WaitEnd> RunListing() const;
    // A failed run counts unless the unpacker said why in its listing's first line, which the
    // load then shows; the listing file of a failed run is removed.
    Result<> CheckListingRun(const Result<WaitEnd> &run) const;
    // Loads the listing file into the tree, busy mode entered afresh so that a Cancel pressed
    // after the listing's run ended does not stop the load.
    LoadEnd LoadTree();

private:
    // Cancel ended the listing's unpacker: the tree stays as it was, the job ends quietly.
    LoadEnd EndCancelled();

    LoadInputs inputs_;
    Result<ListingCommand> command_;
    ChildRunner &runner_;
    JobWindow &window_;
    JobProgress &progress_;
    ContentTreeModel &model_;
    std::optional<PackageSnapshot> snapshot_;
    bool longListingRefused_ = false; // the unpacker ran for -L and gave no long listing
};

} // namespace zelq
