#pragma once

#include <QString>
#include <QStringList>

#include "core/base/job_progress.h"
#include "core/base/result.h"
#include "core/jobs/child_runner.h"
#include "core/jobs/file_manager.h"
#include "core/jobs/job_window.h"
#include "core/merge/brx_files.h"

namespace zelq {

// What an unpack works with, read from the window and the settings when it starts.
struct UnpackInputs {
    QStringList entries; // the unpack list, in list order
    QString unpackerExe;
    QString packDir;
    QString unpackDir;
    QString compDir;                // the alternative folder
    bool alternativeFolder = false; // the comparison takes the alternative folder's files
    bool checkCrc = false;          // new and changed files are merged after the runs
    bool keepBackups = false;       // a file the merge replaces is kept as <name>.bak
    bool openFolder = false;        // the output folder opens in the file manager at the end
};

// What the unpack asks of its window beyond any job's.
class UnpackWindow : public JobWindow {
public:
    // The comparison begins: from here on Cancel no longer acts.
    virtual void ComparisonBegins() = 0;
    // The merge's failures, and its new files or the message that nothing was new.
    virtual void ShowMergeResult(const MergeResult &result) = 0;
};

enum class UnpackEnd {
    Stopped,  // a path check failed or the output folder could not be made: nothing ran
    Finished, // the runs (all, or those before Cancel) and what follows them took place
    Quit,     // the program quits: the wait for a run was given up and nothing else started
};

// Turns the unpack list into runs of the unpacker, one per filter (ReduceToFilters), into the
// output folder. With the CRC check on, the runs write into a fresh folder inside the output
// folder, whose new and changed files are merged into it afterwards and which is removed then;
// with the alternative folder, the runs write into the output folder itself and the
// alternative folder's files are merged (copied) into it. Cancel stops the job after the run
// in progress; the comparison and the opening of the folder still take place. A run that
// ends with a failure (an exit status but 0, a signal) or reports an "[ERROR]" line is named
// at the end in one message, with the unpacker's words or how it ended; with the comparison
// on, that message comes before the comparison's result and says that it covers only what
// arrived.
class UnpackJob {
public:
    UnpackJob(UnpackInputs inputs, ChildRunner &runner, FileManager &fileManager, UnpackWindow &window,
              JobProgress &progress);

    // The whole job: PrepareOutput, busy mode, RunUnpacker, Compare when on, idle again,
    // OpenOutputFolder when on. Messages go to the window as they come.
    UnpackEnd Run();

    // The path checks, then the temporary folder when the runs write into one.
    Result<> PrepareOutput();
    // Where the runs write.
    QString OutputFolder() const;
    // One run per filter, with its progress line; stops after a run when Cancel was asked
    // for. Interrupted when the program quits during a run: nothing after it starts.
    WaitEnd RunUnpacker();
    // Merges the new and changed files into the output folder (see the class comment).
    MergeResult Compare();
    void OpenOutputFolder();

private:
    bool WritesIntoTemporaryFolder() const;
    // One run, its failure noted; a failed start is shown at once.
    WaitEnd RunOnce(const QString &filter);
    void ShowFailedRuns();

    UnpackInputs inputs_;
    ChildRunner &runner_;
    FileManager &fileManager_;
    UnpackWindow &window_;
    JobProgress &progress_;
    QString temporaryFolder_; // made by PrepareOutput, when the runs write into one
    QStringList failedRuns_;  // of the last RunUnpacker: the filter, a colon and why
    int runsMade_ = 0;
};

} // namespace zelq
