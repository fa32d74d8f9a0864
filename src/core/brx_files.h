#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace zelq {

// Bringing the new and changed files of a fresh unpack into the output directory.

struct MergeRequest {
    QString sourceRoot;       // the tree the new files are taken from
    QString destinationRoot;  // the output directory
    bool copyInsteadOfMove = false;  // alternative-folder mode: the source tree stays as it was
    bool keepBackups = false;        // a replaced file is kept as <name>.bak
    bool removeSourceTree = false;   // the source is a temporary tree, removed afterwards
};

// What a comparison tells the window that runs it. Every call has a default that does nothing.
class MergeObserver {
public:
    virtual ~MergeObserver() = default;
    virtual void SetMaximum(int) {}
    virtual void SetPosition(int) {}
    // Called between small steps: a moment at which the window may handle its events.
    virtual void PumpEvents() {}
    // A transfer that failed: the system's text, a blank and the path concerned.
    virtual void ReportFailure(const QString &) {}
};

// Transfers every entry of the source tree that is new or differs from its counterpart under
// the destination root, and returns the relative paths (beginning with a separator) of the
// entries really transferred, in the order of transfer.
QStringList CompareAndMerge(const MergeRequest &request, MergeObserver &observer);

// Appends the full path of every entry below `directory` to `list`, everything below a
// directory before the directory itself, siblings in the file system's order. Links are listed
// and never followed. `betweenEntries` runs after every entry.
void ListFilesRecursive(const QString &directory, QStringList &list,
                        const std::function<void()> &betweenEntries = {});

// Applies the merge rule to one entry of the source tree: a directory at the target, or a file
// with the same content, keeps it from being transferred. Returns true when the entry was
// transferred; a failure is reported to `observer`.
bool MergeFile(const QString &entry, const MergeRequest &request, MergeObserver &observer);

} // namespace zelq
