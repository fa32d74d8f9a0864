#include "core/jobs/load_job.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include "core/base/atomic_file.h"
#include "core/base/file_place.h"
#include "core/base/system_error.h"
#include "core/changes/listing_snapshot.h"
#include "core/jobs/job_paths.h"

namespace zelq {

namespace {

// An unpacker's file as it was when it listed with -l but not with -L.
struct UnpackerFile {
    qint64 size = -1;
    QDateTime modified;
    bool operator==(const UnpackerFile &) const = default;
};

UnpackerFile FileOf(const QString &unpacker)
{
    const QFileInfo info(unpacker);
    return {info.size(), info.lastModified()};
}

// The unpackers that listed with -l but not with -L, by path, each as its file was then: the
// game's own unpacker knows only -l, and asking it for -L at every load costs a whole run of
// it. A replaced or updated unpacker (another size or time) is asked again. Kept while the
// program runs, on the window thread: the configuration file holds the settings alone.
QHash<QString, UnpackerFile> &UnpackersWithoutLongListing()
{
    static QHash<QString, UnpackerFile> unpackers;
    return unpackers;
}

bool KnownWithoutLongListing(const QString &unpacker)
{
    const auto known = UnpackersWithoutLongListing().constFind(unpacker);
    return known != UnpackersWithoutLongListing().cend() && *known == FileOf(unpacker);
}

} // namespace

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
    const LoadEnd end = LoadTree();
    if (end == LoadEnd::TreeReplaced && longListingRefused_)
        UnpackersWithoutLongListing().insert(inputs_.unpackerExe, FileOf(inputs_.unpackerExe));
    return end;
}

LoadJob::LongListing LoadJob::RunLongListing()
{
    if (KnownWithoutLongListing(inputs_.unpackerExe))
        return LongListing::None;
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
        longListingRefused_ = true;
        return LongListing::None;
    }
    snapshot_ = TakeLongListing(inputs_.contentsFile);
    longListingRefused_ = !snapshot_;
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
