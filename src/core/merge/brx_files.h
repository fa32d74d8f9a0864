#pragma once

#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <vector>

#include "core/base/job_progress.h"

namespace zelq {

// Bringing the new and changed files of a fresh unpack into the output directory.

struct MergeRequest {
    QString sourceRoot;             // the tree the new files are taken from
    QString destinationRoot;        // the output directory
    bool copyInsteadOfMove = false; // alternative-folder mode: the source tree stays as it was
    bool keepBackups = false;       // a replaced file is kept as <name>.bak
    // The source is a temporary tree, removed afterwards: set aside under a temporary name
    // before the merge returns and removed in the background (WaitForBackgroundRemovals).
    bool removeSourceTree = false;
    // When some entries of such a tree could not be put in place, the tree is kept instead, as
    // a folder of the user's, renamed to this name with the time (HandOverToUser); with no
    // name it keeps its own.
    QString keptFolderName;
};

// What a merge did: the relative paths of the new and changed entries (beginning with a
// separator, names shown as DisplayPath shows them) in the order of transfer, those that could
// not be put in place among them; the transfers that failed (the system's text, a blank and the
// path concerned); and, when some failed, the folder where those entries are.
struct MergeResult {
    QStringList transferred;
    QStringList failures;
    QString keptFolder;
};

// Transfers every entry of the source tree that is new or differs from its counterpart under
// the destination root. Progress goes to `progress` from the calling thread; the merge is
// never cancelled. Which files are unchanged is found out for all entries, on two threads, before the
// first transfer; transfers then run one by one in list order. The program's temporary files and folders in the source
// tree are never transferred. Nothing is written through a link below the destination root: an entry whose way there
// passes one is a failure. Leftovers of earlier, stopped merges in the folders it writes to are removed. A temporary
// source tree is removed only when nothing in it failed to be put in place; else it is kept (keptFolderName).
MergeResult CompareAndMerge(const MergeRequest &request, JobProgress &progress);

// CompareAndMerge on a thread of its own, while the calling thread goes on handling its events,
// so that a window stays alive however large the files. Its progress reaches `progress` on the
// calling thread every kEventInterval.
MergeResult CompareAndMergeInBackground(const MergeRequest &request, JobProgress &progress);

// Appends the full path of every entry below `directory` to `list`, everything below a
// directory before the directory itself, siblings in the file system's order. Links are listed
// and never followed; the program's temporary files and folders are left out (folders known by
// their markers), and so are the files that mark `directory` itself as the program's. Names are taken
// byte for byte. `betweenEntries` runs after every entry.
void ListFilesRecursive(const std::filesystem::path &directory, std::vector<std::filesystem::path> &list,
                        const std::function<void()> &betweenEntries = {});

// How many failures one message lists.
inline constexpr int kListedFailures = 20;

// The failures of one merge as the text of one message: the first kListedFailures of them,
// one a line, followed, when there were more, by `countLine` with %1 the number listed and
// %2 the number of all.
QString FailureSummary(const QStringList &failures, const QString &countLine);

} // namespace zelq
