#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/changes/package_snapshot.h"
#include "core/changes/snapshot_difference.h"
#include "core/tree/content_tree_model.h"

namespace zelq {

// The contents "Load contents" loaded, as the main window shows them: the tree in the model
// the tree control shows, the snapshot it was loaded from, and what changed when the packages
// last changed. Each packages folder has its own snapshot file among the program's files, the
// baseline that the next load of that folder is compared with; a load that finds a
// difference keeps it in that file, and loads that find none go on showing it. The marks of
// the new and changed files live in the model. Nothing here needs the window thread.
class LoadedContents {
public:
    // The snapshot files of at most this many packages folders are kept.
    static constexpr int kKeptFolders = 8;

    // `filesBase`: the snapshot files are named after it (PackageSnapshot::FileBeside), the
    // executable's path or its name where the program's files are kept (ProgramPaths).
    explicit LoadedContents(QString filesBase);

    // The model a load fills and the tree control shows.
    ContentTreeModel &Model() { return model_; }
    const ContentTree &Tree() const { return model_.Tree(); }

    // After a load of `packagesFolder` that replaced the model's tree: `snapshot` is what the
    // tree was loaded from (none after a short listing). A snapshot is compared with the
    // folder's baseline, when one can be read. A difference replaces the one kept; without
    // one the kept difference stays. The tree is marked by the difference and the snapshot,
    // with it, becomes the folder's next baseline. A failed save is not the load's failure:
    // the older baseline stays for the next load, and the save's failure is given back to be
    // told.
    Result<> TakeLoad(std::optional<PackageSnapshot> snapshot, const QString &packagesFolder);
    // Forgets the difference shown, in the tree and in the folder's snapshot file, until the
    // packages change again. Fails when the file can't be written.
    Result<> ClearChanges();

    // The last load was compared with a baseline; without one nothing of the comparison shows.
    bool Compared() const { return compared_; }
    // What changed when the packages last changed; empty when not compared or cleared.
    const SnapshotDifference &Difference() const;
    // When that difference was found; invalid when there is none.
    QDateTime DifferenceFound() const;
    // The shortest unpack list of exactly the new and changed files (ChangedFilesUnpackList).
    QStringList ChangedFilesList() const;
    // The snapshot the tree was loaded from; null after a short listing.
    const PackageSnapshot *Snapshot() const { return snapshot_ ? &*snapshot_ : nullptr; }

private:
    // The folder's baseline: its own snapshot file when whole and of this folder, else the one
    // file of the first form, which served whatever folder was loaded before.
    std::optional<PackageSnapshot> BaselineOf(const QString &packagesFolder) const;
    // Compares the snapshot with `baseline`, keeps the difference to show and marks the tree.
    void CompareWith(const PackageSnapshot &baseline);
    Result<> SaveSnapshot() const;

    QString filesBase_;
    ContentTreeModel model_;
    std::optional<PackageSnapshot> snapshot_;
    bool compared_ = false;
};

} // namespace zelq
