#include "brx_files.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "brx_getcrc32.h"
#include "file_transfer.h"
#include "native_path.h"
#include "temporary_names.h"
#include "worker_thread.h"

namespace zelq {

namespace fs = std::filesystem;

namespace {

// Sizes tell most changed files apart without reading them. A file that can't be read in
// full is taken as changed: taking it as unchanged could lose the new one.
bool HaveSameContent(const fs::path &entry, const fs::path &target) { return HaveSameSizeAndCRC32(entry, target); }

bool IsLinkOrJunction(const fs::file_status &status)
{
#ifdef Q_OS_WIN
    // Junctions are neither links nor directories to the standard library.
    return fs::is_symlink(status) || fs::is_other(status);
#else
    return fs::is_symlink(status);
#endif
}

// One merge: its roots in the file system's form, and what it learnt about the folders it
// writes to. Entries come folder by folder, so the last folder is all it needs to remember.
class Merger {
public:
    Merger(const MergeRequest &request, JobProgress &progress, QStringList &failures)
        : request_(request), progress_(progress), failures_(failures), sourceRoot_(NativePath(request.sourceRoot)),
          destinationRoot_(NativePath(request.destinationRoot))
    {
    }

    const fs::path &SourceRoot() const { return sourceRoot_; }

    // Entries are listed below the source root, so the root is always their beginning.
    fs::path RelativePath(const fs::path &entry) const { return entry.native().substr(sourceRoot_.native().size()); }

    fs::path TargetOf(const fs::path &entry) const { return destinationRoot_.native() + RelativePath(entry).native(); }

    // Applies the merge rule to one entry of the source tree: a directory at the target, or a
    // file with the same content, keeps it from being transferred. `sameContent` is what
    // HaveSameContent told of the entry and its target before the first transfer. Returns true
    // when the entry was transferred; a failure is reported.
    bool MergeFile(const fs::path &entry, bool sameContent)
    {
        const fs::path target = TargetOf(entry);
        if (const Result<> prepared = PrepareFolder(target.parent_path()); !prepared.Ok()) {
            failures_.append(prepared.Error());
            return false;
        }
        std::error_code error;
        const fs::file_status targetStatus = fs::status(target, error);
        if (fs::is_directory(targetStatus)) {
            // Its files may all have been transferred by a merge that was stopped afterwards:
            // what that one left in the folder is cleared here, as no file of it leads here.
            PrepareFolder(target);
            return false;
        }
        const bool replacesFile = fs::exists(targetStatus);
        // The answer given beforehand holds unless this merge has written to either file since.
        if (written_.contains(entry.native()) || written_.contains(target.native()))
            sameContent = HaveSameContent(entry, target);
        if (replacesFile && sameContent)
            return false;
        progress_.ProcessEvents();
        // Looked at again right before the writes: summing may have taken a while.
        Result<> transferred = LinkOnTheWay(target.parent_path());
        const TransferKind kind = request_.copyInsteadOfMove ? TransferKind::Copy : TransferKind::Move;
        const bool keepBackup = request_.keepBackups && replacesFile;
        if (transferred.Ok()) {
            written_.insert(target.native());
            if (keepBackup)
                written_.insert(BackupName(target).native());
            transferred = TransferEntry(entry, target, kind, keepBackup);
        }
        if (!transferred.Ok())
            failures_.append(transferred.Error());
        return transferred.Ok();
    }

private:
    // Makes sure that nothing is written to `folder` through a link, and clears it of
    // leftovers of stopped merges. Folders on the way that don't exist yet are made later, by
    // the transfer.
    Result<> PrepareFolder(const fs::path &folder)
    {
        if (folder == preparedFolder_)
            return preparedFailure_;
        preparedFolder_ = folder;
        preparedFailure_ = LinkOnTheWay(folder);
        std::error_code error;
        if (preparedFailure_.Ok() && fs::is_directory(LinkStatus(folder, error)))
            RemoveStaleStagings(folder);
        return preparedFailure_;
    }

    // A failure naming the first link between the destination root and `folder`, if any. The
    // root itself may be a link: the user chose it.
    Result<> LinkOnTheWay(const fs::path &folder) const
    {
        const auto &native = folder.native();
        const auto &root = destinationRoot_.native();
        if (native.size() <= root.size())
            return {};
        for (auto end = native.find(fs::path::preferred_separator, root.size() + 1);;
             end = native.find(fs::path::preferred_separator, end + 1)) {
            const fs::path step = native.substr(0, end);
            std::error_code error;
            const fs::file_status status = LinkStatus(step, error);
            if (!fs::exists(status))
                return {};
            if (IsLinkOrJunction(status))
                return Fail(
                    QString::fromStdString(std::make_error_code(std::errc::too_many_symbolic_link_levels).message())
                    + u' ' + DisplayPath(step));
            if (end == fs::path::string_type::npos)
                return {};
        }
    }

    const MergeRequest &request_;
    JobProgress &progress_;
    QStringList &failures_;
    const fs::path sourceRoot_;
    const fs::path destinationRoot_;
    fs::path preparedFolder_;
    Result<> preparedFailure_;
    std::unordered_set<fs::path::string_type> written_; // targets and backups of this merge
};

// For every entry, whether it is a file with the same content as its target (HaveSameContent),
// found on two threads at once: reading the files is most of a merge's time. The calling
// thread takes its share and lets the window handle its events between entries.
std::vector<char> FindUnchangedFiles(const std::vector<fs::path> &entries, const Merger &merger, JobProgress &progress)
{
    std::vector<char> same(entries.size(), 0);
    // Entries are handed out a few at a time, so that both threads stay busy to the end.
    constexpr std::size_t kBatch = 8;
    std::atomic<std::size_t> next = 0;
    const auto work = [&](const std::function<void()> &afterEntry) {
        for (std::size_t begin; (begin = next.fetch_add(kBatch)) < entries.size();) {
            const std::size_t end = std::min(entries.size(), begin + kBatch);
            for (std::size_t i = begin; i < end; ++i) {
                same[i] = HaveSameContent(entries[i], merger.TargetOf(entries[i]));
                if (afterEntry)
                    afterEntry();
            }
        }
    };
    // A second thread pays off only when there is more than a little to read.
    constexpr std::size_t kParallelFrom = 4 * kBatch;
    std::thread helper;
    if (entries.size() >= kParallelFrom)
        helper = std::thread([&] { work({}); });
    work([&progress] { progress.ProcessEvents(); });
    if (helper.joinable())
        helper.join();
    return same;
}

// Takes the finished temporary tree off the user's wait: renamed aside at once, removed in
// the background. A tree that can't be renamed is removed here and now, as before.
void RemoveSourceTree(const fs::path &root, const std::function<void()> &pump)
{
    std::error_code error;
    if (!fs::exists(LinkStatus(root, error)))
        return;
    if (Result<fs::path> aside = SetAsideForRemoval(root); aside.Ok())
        RemoveTreeInBackground(std::move(aside.Value()));
    else
        RemoveTree(root, pump);
}

// The progress of a merge on another thread, kept until the calling thread shows it.
class SharedProgress final : public JobProgress {
public:
    void SetMaximum(int maximum) override { maximum_ = maximum; }
    void SetPosition(int position) override { position_ = position; }
    void SetLabel(const QString &, const QString &) override {}
    void ProcessEvents() override {}
    bool Cancelled() const override { return false; }

    void ShowOn(JobProgress &progress) const
    {
        progress.SetMaximum(maximum_);
        progress.SetPosition(position_);
    }

private:
    std::atomic<int> maximum_{0};
    std::atomic<int> position_{0};
};

fs::path ChildPath(const fs::path &directory, const fs::path &name)
{
    auto path = directory.native();
    path += fs::path::preferred_separator;
    path += name.native();
    return path;
}

} // namespace

void ListFilesRecursive(const fs::path &directory, std::vector<fs::path> &list,
                        const std::function<void()> &betweenEntries)
{
    if (directory.empty())
        return;
    // A folder being listed, and the entry it is listed as once everything below it is.
    struct Level {
        fs::directory_iterator it;
        fs::path self;
    };
    std::vector<Level> levels;
    std::error_code error;
    levels.push_back({fs::directory_iterator(directory, error), {}});
    // No recursion: a tree may be deeper than the stack allows.
    while (!levels.empty()) {
        Level &level = levels.back();
        if (level.it == fs::directory_iterator()) {
            fs::path self = std::move(level.self);
            levels.pop_back();
            if (!levels.empty()) {
                list.push_back(std::move(self));
                if (betweenEntries)
                    betweenEntries();
            }
            continue;
        }
        const fs::path name = level.it->path().filename();
        const bool isDirectory = LinkStatus(*level.it, error).type() == fs::file_type::directory;
        level.it.increment(error);
        if (error)
            level.it = fs::directory_iterator();
        if (IsTemporaryName(name))
            continue;
        // The path is built from the folder's own text, so that the root stays its beginning.
        fs::path path = ChildPath(levels.size() == 1 ? directory : levels.back().self, name);
        if (isDirectory) {
            fs::directory_iterator below(path, error);
            levels.push_back({error ? fs::directory_iterator() : std::move(below), std::move(path)});
            continue;
        }
        list.push_back(std::move(path));
        if (betweenEntries)
            betweenEntries();
    }
}

MergeResult CompareAndMerge(const MergeRequest &request, JobProgress &progress)
{
    MergeResult result;
    // An empty root would stand for the current or the top folder of the file system.
    if (request.sourceRoot.isEmpty() || request.destinationRoot.isEmpty()) {
        progress.SetMaximum(0);
        return result;
    }
    Merger merger(request, progress, result.failures);
    const auto pump = [&progress] { progress.ProcessEvents(); };
    std::vector<fs::path> entries;
    ListFilesRecursive(merger.SourceRoot(), entries, pump);
    const int count = int(entries.size());
    progress.SetMaximum(count);

    const std::vector<char> unchanged = FindUnchangedFiles(entries, merger, progress);
    for (int i = 0; i < count; ++i) {
        progress.SetPosition(i);
        progress.ProcessEvents();
        if (merger.MergeFile(entries[i], unchanged[std::size_t(i)]))
            result.transferred.append(DisplayPath(merger.RelativePath(entries[i])));
    }
    progress.SetPosition(count);
    entries.clear();

    if (request.removeSourceTree)
        RemoveSourceTree(merger.SourceRoot(), pump);
    return result;
}

MergeResult CompareAndMergeInBackground(const MergeRequest &request, JobProgress &progress)
{
    SharedProgress shared;
    MergeResult result;
    RunOnWorkerThread([&] { result = CompareAndMerge(request, shared); }, [&] { shared.ShowOn(progress); },
                      kEventInterval);
    shared.ShowOn(progress);
    return result;
}

QString FailureSummary(const QStringList &failures, const QString &countLine)
{
    QString text = failures.mid(0, kListedFailures).join(u'\n');
    if (failures.size() > kListedFailures)
        text += u'\n' + countLine.arg(kListedFailures).arg(failures.size());
    return text;
}

} // namespace zelq
