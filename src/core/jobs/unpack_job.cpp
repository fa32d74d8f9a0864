/*
 * Runs the unpacker once per filter and then, if asked, merges what arrived into the output
 * folder. Preparation has to come first, because it settles temporaryFolder_, which decides both
 * where the runs write and what the comparison takes as its source. A failed check or start is
 * shown at once, while a run that ended badly is collected in failedRuns_ and told after the last
 * run. Once the runs have begun, only an interrupted wait leaves the job midway.
 */
#include "core/jobs/unpack_job.h"

#include <optional>

#include "core/jobs/job_paths.h"
#include "core/jobs/run_output.h"
#include "core/merge/temporary_names.h"
#include "core/text/interface_texts.h"
#include "core/unpack_list/unpack_filters.h"

namespace zelq {

UnpackJob::UnpackJob(UnpackInputs inputs, ChildRunner &runner, FileManager &fileManager, UnpackWindow &window,
                     JobProgress &progress)
    : inputs_(std::move(inputs)), runner_(runner), fileManager_(fileManager), window_(window), progress_(progress)
{
}

UnpackEnd UnpackJob::Run()
{
    if (const Result<> prepared = PrepareOutput(); !prepared.Ok()) {
        window_.ShowMessage(prepared.Error());
        return UnpackEnd::Stopped;
    }
    window_.EnterBusy();
    if (RunUnpacker() == WaitEnd::Interrupted)
        return UnpackEnd::Quit;
    // The comparison takes what did arrive; the failed runs are told before what it found.
    std::optional<MergeResult> merged;
    if (inputs_.checkCrc) {
        window_.ComparisonBegins();
        merged = Compare();
    }
    ShowFailedRuns();
    if (merged)
        window_.ShowMergeResult(*merged);
    window_.LeaveBusy();
    if (inputs_.openFolder)
        OpenOutputFolder();
    return UnpackEnd::Finished;
}

bool UnpackJob::WritesIntoTemporaryFolder() const { return inputs_.checkCrc && !inputs_.alternativeFolder; }

Result<> UnpackJob::PrepareOutput()
{
    if (const Result<> paths = CheckJobPaths(inputs_.packDir, inputs_.unpackDir); !paths.Ok())
        return paths;
    // The folder is made for this unpack alone and removed by its comparison: nothing of the
    // user's is ever in it, and it lies on the output's volume, so the merge's moves are renames.
    if (WritesIntoTemporaryFolder()) {
        const Result<QString> made = CreateTemporaryOutputFolder(inputs_.unpackDir);
        if (!made.Ok())
            return Fail(made.Error());
        temporaryFolder_ = made.Value();
    }
    return {};
}

// An empty temporaryFolder_ means that PrepareOutput made none, and the runs then write straight
// into unpackDir.
QString UnpackJob::OutputFolder() const { return temporaryFolder_.isEmpty() ? inputs_.unpackDir : temporaryFolder_; }

WaitEnd UnpackJob::RunUnpacker()
{
    const QStringList filters = ReduceToFilters(inputs_.entries);
    const int count = int(filters.size());
    progress_.SetMaximum(count);
    failedRuns_.clear();
    runsMade_ = 0;
    for (int i = 0; i < count; ++i) {
        progress_.SetPosition(i);
        progress_.SetLabel(sUnpacking + QStringLiteral(" (%1 %2 %3): ").arg(i + 1).arg(sOf).arg(count), filters[i]);
        if (RunOnce(filters[i]) == WaitEnd::Interrupted)
            return WaitEnd::Interrupted;
        // Cancel ends the loop but not the job: the return value is still ChildEnded, so Run goes
        // on to the comparison and the messages.
        if (progress_.Cancelled())
            break;
    }
    progress_.SetPosition(count);
    return WaitEnd::ChildEnded;
}

WaitEnd UnpackJob::RunOnce(const QString &filter)
{
    RunOutput output;
    const Result<ChildEnd> run =
        runner_.RunAndWait(inputs_.unpackerExe, ExtractionArguments(inputs_.packDir, OutputFolder(), filter),
                           [&output](QByteArrayView bytes) { output.Read(bytes); });
    // Counted before the start is checked, so a run that could not start is in runsMade_ but not
    // in failedRuns_, its message being shown already. With three filters, one failed start and
    // one bad exit, the summary gets the numbers 1 and 3.
    ++runsMade_;
    if (!run.Ok()) {
        window_.ShowMessage(run.Error());
        return WaitEnd::ChildEnded;
    }
    if (const QString failure = RunFailure(output, run.Value().failure); !failure.isEmpty())
        failedRuns_.append(filter + QStringLiteral(": ") + failure);
    return run.Value().wait;
}

void UnpackJob::ShowFailedRuns()
{
    if (failedRuns_.isEmpty())
        return;
    QString text =
        sRunsFailed.arg(failedRuns_.size()).arg(runsMade_) + u'\n' + FailureSummary(failedRuns_, sFailuresListed);
    if (inputs_.checkCrc)
        text += u'\n' + sUnpackIncomplete;
    window_.ShowMessage(text);
}

MergeResult UnpackJob::Compare()
{
    MergeRequest request;
    request.destinationRoot = inputs_.unpackDir;
    // The temporary folder's files may be moved and the folder removed, as it belongs to this job;
    // the alternative folder must survive, so its files are copied. Without the alternative
    // folder, PrepareOutput must have run before, or the source is an empty path.
    request.sourceRoot = inputs_.alternativeFolder ? inputs_.compDir : temporaryFolder_;
    request.copyInsteadOfMove = inputs_.alternativeFolder;
    request.keepBackups = inputs_.keepBackups;
    request.removeSourceTree = !inputs_.alternativeFolder;
    request.keptFolderName = sKeptFolderName;
    progress_.SetLabel(sCompareFiles);
    return CompareAndMergeInBackground(request, progress_);
}

void UnpackJob::OpenOutputFolder()
{
    // Opens unpackDir and not OutputFolder(), which still names the temporary folder after the
    // merge.
    if (const Result<> opened = fileManager_.OpenFolder(inputs_.unpackDir); !opened.Ok())
        window_.ShowMessage(opened.Error());
}

} // namespace zelq
