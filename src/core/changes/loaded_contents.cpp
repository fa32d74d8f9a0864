/*
 * Carries a load from its snapshot to the marks in the tree and the baseline on disk. TakeLoad
 * reads the old baseline before it saves the new snapshot, since both use the same file name. The
 * difference shown lives inside the snapshot, so saving the snapshot saves the difference too.
 */
#include "core/changes/loaded_contents.h"

#include <QFile>

#include "core/changes/change_marking.h"

namespace zelq {

LoadedContents::LoadedContents(QString filesBase) : filesBase_(std::move(filesBase)) {}

Result<> LoadedContents::TakeLoad(std::optional<PackageSnapshot> snapshot, const QString &packagesFolder)
{
    snapshot_ = std::move(snapshot);
    compared_ = false;
    if (!snapshot_)
        return {};
    // Has to come before the save, which names the file by this folder.
    snapshot_->SetPackagesFolder(packagesFolder);
    if (const std::optional<PackageSnapshot> baseline = BaselineOf(packagesFolder))
        CompareWith(*baseline);
    return SaveSnapshot();
}

Result<> LoadedContents::ClearChanges()
{
    if (!snapshot_ || snapshot_->LastChanges().IsEmpty())
        return {};
    snapshot_->SetLastChanges({});
    model_.SetChangeMarks(ChangeMarks(model_.Tree()));
    return SaveSnapshot();
}

std::optional<PackageSnapshot> LoadedContents::BaselineOf(const QString &packagesFolder) const
{
    Result<PackageSnapshot> own = PackageSnapshot::Load(PackageSnapshot::FileBeside(filesBase_, packagesFolder));
    // The file name holds only a short hash of the folder, so two folders can share one; the path
    // stored inside decides.
    if (own.Ok() && PackageSnapshot::SameFolder(own.Value().PackagesFolder(), packagesFolder))
        return std::move(own.Value());
    Result<PackageSnapshot> shared = PackageSnapshot::Load(PackageSnapshot::SharedFileBeside(filesBase_));
    if (shared.Ok())
        return std::move(shared.Value());
    return std::nullopt; // the folder's first load, or a baseline that can't be read
}

void LoadedContents::CompareWith(const PackageSnapshot &baseline)
{
    compared_ = true;
    SnapshotDifference found = CompareSnapshots(baseline, *snapshot_);
    // An unchanged load takes over the older difference with its original time, so the save below
    // doesn't lose it.
    if (found.IsEmpty())
        snapshot_->SetLastChanges(baseline.LastChanges());
    else
        snapshot_->SetLastChanges({QDateTime::currentDateTimeUtc(), std::move(found)});
    model_.SetChangeMarks(MarkChanges(model_.Tree(), Difference()));
}

Result<> LoadedContents::SaveSnapshot() const
{
    const Result<> saved = snapshot_->Save(PackageSnapshot::FileBeside(filesBase_, snapshot_->PackagesFolder()));
    // Older files go only after a successful save; otherwise the shared file may still be the only
    // baseline.
    if (saved.Ok()) {
        // The folder's own file now holds what the shared one of the first form held.
        QFile::remove(PackageSnapshot::SharedFileBeside(filesBase_));
        PackageSnapshot::KeepNewestBeside(filesBase_, kKeptFolders);
    }
    return saved;
}

const SnapshotDifference &LoadedContents::Difference() const
{
    // Static because a reference to it is returned.
    static const SnapshotDifference kNone;
    return snapshot_ && compared_ ? snapshot_->LastChanges().difference : kNone;
}

QDateTime LoadedContents::DifferenceFound() const
{
    // A difference that isn't empty implies a snapshot, so the dereference holds.
    return Difference().IsEmpty() ? QDateTime() : snapshot_->LastChanges().found;
}

QStringList LoadedContents::ChangedFilesList() const { return ChangedFilesUnpackList(model_.Tree(), model_.Marks()); }

} // namespace zelq
