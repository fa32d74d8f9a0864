#pragma once

#include <QDateTime>
#include <QString>

#include <vector>

namespace zelq {

enum class FileChange : quint8 { New, Changed, Removed };

// A file that differs between two snapshots: its size (the current one; the baseline's for a
// removed file) and its path (the current one; the baseline's for a removed file).
struct ChangedFile {
    FileChange change = FileChange::New;
    quint64 size = 0;
    QString path;
};

// The files that differ, sorted as the tree sorts its lines (Collation, letter case ignored).
struct SnapshotDifference {
    std::vector<ChangedFile> files;

    bool IsEmpty() const { return files.empty(); }
};

// The last difference found for one packages folder and when it was found. It is kept with
// the folder's snapshot, so that loads that find nothing new go on showing it.
struct KeptChanges {
    QDateTime found; // invalid when nothing is kept
    SnapshotDifference difference;

    bool IsEmpty() const { return difference.IsEmpty(); }
};

} // namespace zelq
