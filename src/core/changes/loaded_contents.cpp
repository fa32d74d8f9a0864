#include "core/changes/loaded_contents.h"

#include "core/changes/change_marking.h"

namespace zelq {

LoadedContents::LoadedContents(QString baselineFile) : baselineFile_(std::move(baselineFile)) {}

Result<> LoadedContents::TakeLoad(std::optional<PackageSnapshot> snapshot)
{
    snapshot_ = std::move(snapshot);
    compared_ = false;
    difference_ = {};
    if (!snapshot_)
        return {};
    CompareWithBaseline();
    return snapshot_->Save(baselineFile_);
}

void LoadedContents::CompareWithBaseline()
{
    const Result<PackageSnapshot> baseline = PackageSnapshot::Load(baselineFile_);
    if (!baseline.Ok()) // the first load, or a baseline that can't be read
        return;
    compared_ = true;
    difference_ = CompareSnapshots(baseline.Value(), *snapshot_);
    model_.SetChangeMarks(MarkChanges(model_.Tree(), difference_));
}

QStringList LoadedContents::ChangedFilesList() const { return ChangedFilesUnpackList(model_.Tree(), model_.Marks()); }

} // namespace zelq
