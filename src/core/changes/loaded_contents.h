#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "core/changes/package_snapshot.h"
#include "core/changes/snapshot_difference.h"
#include "core/tree/content_tree_model.h"

namespace zelq {

// The contents "Load contents" loaded, as the main window shows them: the tree in the model
// the tree control shows, the snapshot it was loaded from, and what changed since the load
// before. Each load's snapshot is kept in a file as the baseline that the next load is
// compared with; the marks of the new and changed files live in the model.
class LoadedContents {
public:
    // `baselineFile`: where each load's snapshot waits for the next load.
    explicit LoadedContents(QString baselineFile);

    // The model a load fills and the tree control shows.
    ContentTreeModel &Model() { return model_; }
    const ContentTree &Tree() const { return model_.Tree(); }

    // After a load that replaced the model's tree: `snapshot` is what the tree was loaded from
    // (none after a short listing). A snapshot is compared with the baseline, when one can be
    // read, and marks the tree's new and changed files; it then becomes the next baseline. A
    // failed save is not the load's failure: the older baseline stays for the next load, and
    // the save's failure is given back to be told.
    Result<> TakeLoad(std::optional<PackageSnapshot> snapshot);

    // The last load was compared with a baseline; without one nothing of the comparison shows.
    bool Compared() const { return compared_; }
    // What changed at the last load; empty when it was not compared.
    const SnapshotDifference &Difference() const { return difference_; }
    // The shortest unpack list of exactly the new and changed files (ChangedFilesUnpackList).
    QStringList ChangedFilesList() const;
    // The snapshot the tree was loaded from; null after a short listing.
    const PackageSnapshot *Snapshot() const { return snapshot_ ? &*snapshot_ : nullptr; }

private:
    // Compares the snapshot with the baseline saved by an earlier load, when one can be read.
    void CompareWithBaseline();

    QString baselineFile_;
    ContentTreeModel model_;
    std::optional<PackageSnapshot> snapshot_;
    bool compared_ = false;
    SnapshotDifference difference_;
};

} // namespace zelq
