#include "core/jobs/load_job.h"

#include <QFile>

#include "core/base/atomic_file.h"
#include "core/base/file_place.h"
#include "core/base/system_error.h"
#include "core/changes/listing_snapshot.h"
#include "core/jobs/job_paths.h"

namespace zelq {

LoadJob::LoadJob(LoadInputs inputs, ChildRunner &runner, JobWindow &window, JobProgress &progress,
                 ContentTreeModel &model)
    : inputs_(std::move(inputs)), command_(ListingScript::Command(inputs_.unpackerExe, inputs_.packDir,
                                                                  inputs_.contentsFile, inputs_.listingScript)),
      runner_(runner), window_(window), progress_(progress), model_(model)
{
}

LoadEnd LoadJob::Run()
{
    Result<> ready = CheckJobPaths(inputs_.packDir, inputs_.unpackDir);
    // The listing goes where the unpacker's output is sent, which would follow a link there
    // and wait for good at a named pipe.
    if (ready.Ok())
        ready = ClearFilePlace(inputs_.contentsFile);
    if (!ready.Ok()) {
        window_.ShowMessage(ready.Error());
        return LoadEnd::TreeKept;
    }
    window_.EnterBusy();
    switch (RunLongListing()) {
    case LongListing::Quit:
        return LoadEnd::Quit;
    case LongListing::Cancelled:
        return EndCancelled();
    case LongListing::Taken:
        return LoadTree();
    case LongListing::None:
        break;
    }
    Result<> listed = WriteListingScript();
    if (listed.Ok()) {
        const Result<WaitEnd> run = RunListing();
        if (run.Ok() && run.Value() == WaitEnd::Interrupted)
            return LoadEnd::Quit;
        if (run.Ok() && run.Value() == WaitEnd::Cancelled)
            return EndCancelled();
        listed = CheckListingRun(run);
    }
    if (!listed.Ok()) {
        window_.ShowMessage(listed.Error());
        window_.LeaveBusy();
        return LoadEnd::TreeKept;
    }
    return LoadTree();
}

LoadJob::LongListing LoadJob::RunLongListing()
{
    const Result<ListingCommand> made = ListingScript::Command(
        inputs_.unpackerExe, inputs_.packDir, inputs_.contentsFile, inputs_.listingScript, QStringLiteral("-L"));
    if (!made.Ok())
        return LongListing::None;
    const ListingCommand &command = made.Value();
    if (!command.script.isEmpty() && !WriteFileAtomically(inputs_.listingScript, command.script).Ok())
        return LongListing::None;
    const Result<WaitEnd> run =
        runner_.RunToFile(command.program, command.arguments, command.outputFile, inputs_.unpackerExe);
    if (run.Ok() && run.Value() == WaitEnd::Interrupted)
        return LongListing::Quit;
    if (run.Ok() && run.Value() == WaitEnd::Cancelled)
        return LongListing::Cancelled;
    if (!run.Ok()) {
        QFile::remove(inputs_.contentsFile);
        return LongListing::None;
    }
    snapshot_ = TakeLongListing(inputs_.contentsFile);
    return snapshot_ ? LongListing::Taken : LongListing::None;
}

Result<> LoadJob::WriteListingScript() const
{
    if (!command_.Ok())
        return Fail(command_.Error());
    if (command_.Value().script.isEmpty())
        return {};
    const Result<> written = WriteFileAtomically(inputs_.listingScript, command_.Value().script);
    if (!written.Ok())
        QFile::remove(inputs_.listingScript);
    return written;
}

Result<WaitEnd> LoadJob::RunListing() const
{
    if (!command_.Ok())
        return Fail(command_.Error());
    const ListingCommand &command = command_.Value();
    return runner_.RunToFile(command.program, command.arguments, command.outputFile, inputs_.unpackerExe);
}

Result<> LoadJob::CheckListingRun(const Result<WaitEnd> &run) const
{
    if (run.Ok() || ListingFileReportsError(inputs_.contentsFile))
        return {};
    QFile::remove(inputs_.contentsFile);
    // Inside the script an unpacker that is not there only shows as the shell's exit status.
    if (command_.Ok() && !command_.Value().script.isEmpty())
        if (Result<> found = CheckExists(inputs_.unpackerExe); !found.Ok())
            return found;
    return Fail(run.Error());
}

LoadEnd LoadJob::EndCancelled()
{
    window_.LeaveBusy();
    return LoadEnd::TreeKept;
}

LoadEnd LoadJob::LoadTree()
{
    window_.EnterBusy();
    const Result<TreeLoad> loaded = LoadContentTree(inputs_.contentsFile, model_, progress_);
    if (!loaded.Ok())
        window_.ShowMessage(loaded.Error());
    window_.LeaveBusy();
    return loaded.Ok() && loaded.Value() == TreeLoad::Replaced ? LoadEnd::TreeReplaced : LoadEnd::TreeKept;
}

} // namespace zelq
