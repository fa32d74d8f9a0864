#include "core/merge/brx_files.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <system_error>
#include <unordered_set>

#include "core/base/folder_descriptor.h"
#include "core/base/folder_ownership.h"
#include "core/base/native_path.h"
#include "core/base/system_error_text.h"
#include "core/base/worker_thread.h"
#include "core/merge/background_removal.h"
#include "core/merge/brx_getcrc32.h"
#include "core/merge/file_transfer.h"
#include "core/merge/temporary_names.h"

#ifndef Q_OS_WIN
#include <fcntl.h>
#endif

namespace zelq {

namespace fs = std::filesystem;

namespace {

// Sizes tell most changed files apart without reading them. A file that can't be read in
// full is taken as changed: taking it as unchanged could lose the new one.
bool HaveSameContent(const fs::path &entry, const fs::path &target) { return HaveSameSizeAndCRC32(entry, target); }

// An entry's path in the file system's own form. Entries are kept as plain text: a merge
// handles tens of thousands of them, and a std::filesystem::path takes its text apart when
// made; only the few that are transferred need one.
using EntryText = fs::path::string_type;

// Where the folder part of an entry's path ends: entries are listed as their folder, a
// separator and their name.
std::size_t FolderEnd(NativeView path) { return path.rfind(fs::path::preferred_separator); }

bool IsLinkOrJunction(const fs::file_status &status)
{
#ifdef Q_OS_WIN
    // Junctions are neither links nor directories to the standard library.
    return fs::is_symlink(status) || fs::is_other(status);
#else
    return fs::is_symlink(status);
#endif
}

enum class Outcome { Skipped, Transferred, Failed };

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
    EntryText RelativePath(const EntryText &entry) const { return entry.substr(sourceRoot_.native().size()); }

    EntryText TargetText(const EntryText &entry) const { return destinationRoot_.native() + RelativePath(entry); }

    // Applies the merge rule to one entry of the source tree: a directory at the target, or a
    // file with the same content, keeps it from being transferred. `sameContent` is what
    // HaveSameContent told of the entry and its target before the first transfer. A failure is
    // reported.
    Outcome MergeFile(const EntryText &entryText, bool sameContent)
    {
        // Most entries are unchanged: they are passed over with plain text, no path taken apart.
        const EntryText targetText = TargetText(entryText);
        const auto folderText = NativeView(targetText).substr(0, FolderEnd(targetText));
        if (const Result<> prepared = PrepareFolder(folderText); !prepared.Ok()) {
            failures_.append(prepared.Error());
            return Outcome::Failed;
        }
        // The answer given beforehand holds unless this merge has written to either file since.
        const bool writtenSince = written_.contains(entryText) || written_.contains(targetText);
        // Then the target is a file with the same content: no need to look at it again.
        if (sameContent && !writtenSince)
            return Outcome::Skipped;
        const fs::path entry = entryText;
        const fs::path target = targetText;
        std::error_code error;
        const fs::file_status targetStatus = fs::status(target, error);
        if (fs::is_directory(targetStatus)) {
            // Its files may all have been transferred by a merge that was stopped afterwards:
            // what that one left in the folder is cleared here, as no file of it leads here.
            PrepareFolder(target.native());
            return Outcome::Skipped;
        }
        const bool replacesFile = fs::exists(targetStatus);
        if (writtenSince)
            sameContent = HaveSameContent(entry, target);
        if (replacesFile && sameContent)
            return Outcome::Skipped;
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
        if (!transferred.Ok()) {
            failures_.append(transferred.Error());
            return Outcome::Failed;
        }
        return Outcome::Transferred;
    }

private:
    // Makes sure that nothing is written to `folder` through a link, and clears it of
    // leftovers of stopped merges. Folders on the way that don't exist yet are made later, by
    // the transfer.
    Result<> PrepareFolder(NativeView folderText)
    {
        if (folderText == preparedFolder_.native())
            return preparedFailure_;
        preparedFolder_ = fs::path::string_type(folderText);
        const fs::path &folder = preparedFolder_;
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
                return Fail(ErrorCodeText(std::make_error_code(std::errc::too_many_symbolic_link_levels)) + u' '
                            + DisplayPath(step));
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

// Entries [begin, end) of the list, all in one folder.
struct Run {
    std::size_t begin;
    std::size_t end;
};

// The list cut into runs of entries of one folder, at most `longest` long, so that a folder
// is opened once per run and two threads can share a large folder.
std::vector<Run> RunsByFolder(const std::vector<EntryText> &entries, std::size_t longest)
{
    std::vector<Run> runs;
    NativeView folder;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const NativeView own(entries[i].data(), FolderEnd(entries[i]));
        if (runs.empty() || own != folder || runs.back().end - runs.back().begin == longest) {
            runs.push_back({i, i});
            folder = own;
        }
        runs.back().end = i + 1;
    }
    return runs;
}

// Whether each entry of `run` has the same content as its target (HaveSameContent), into `same`.
void FindUnchangedInRun(const std::vector<EntryText> &entries, Run run, const Merger &merger, std::vector<char> &same,
                        const std::function<void()> &afterEntry)
{
#ifdef Q_OS_WIN
    for (std::size_t i = run.begin; i < run.end; ++i) {
        same[i] = HaveSameContent(entries[i], merger.TargetText(entries[i]));
        if (afterEntry)
            afterEntry();
    }
#else
    // Both folders are opened once for the run; each file is then a single name to look up.
    // Links on the way are followed, as a look-up by the whole path would.
    const EntryText folder = entries[run.begin].substr(0, FolderEnd(entries[run.begin]));
    const FolderDescriptor source(AT_FDCWD, folder.c_str(), true);
    const FolderDescriptor target(AT_FDCWD, merger.TargetText(folder).c_str(), true);
    for (std::size_t i = run.begin; i < run.end; ++i) {
        // A folder that can't be opened holds no file that could be the same.
        if (source.IsOpen() && target.IsOpen()) {
            const char *name = entries[i].c_str() + FolderEnd(entries[i]) + 1;
            same[i] = HaveSameSizeAndCRC32At(source.Get(), name, target.Get(), name);
        }
        if (afterEntry)
            afterEntry();
    }
#endif
}

// For every entry, whether it is a file with the same content as its target (HaveSameContent),
// found on two threads at once: reading the files is most of a merge's time. The calling
// thread takes its share and lets the window handle its events between entries.
std::vector<char> FindUnchangedFiles(const std::vector<EntryText> &entries, const Merger &merger, JobProgress &progress)
{
    std::vector<char> same(entries.size(), 0);
    // Runs are handed out one at a time and kept short, so that both threads stay busy to the end.
    constexpr std::size_t kLongestRun = 32;
    const std::vector<Run> runs = RunsByFolder(entries, kLongestRun);
    std::atomic<std::size_t> next = 0;
    const auto work = [&](const std::function<void()> &afterEntry) {
        for (std::size_t run; (run = next.fetch_add(1)) < runs.size();)
            FindUnchangedInRun(entries, runs[run], merger, same, afterEntry);
    };
    // A second thread pays off only when there is more than a little to read.
    constexpr std::size_t kParallelFrom = 32;
    std::optional<WorkerThread> helper;
    if (entries.size() >= kParallelFrom)
        helper.emplace([&] { work({}); });
    work([&progress] { progress.ProcessEvents(); });
    helper.reset();
    return same;
}

// Takes the finished temporary tree off the user's wait: renamed aside at once, removed in
// the background. Its lock is let go of first, as a folder that holds an open file can't be
// renamed everywhere; the removal takes it over again. A tree that can't be renamed is
// removed where it is.
void RemoveSourceTree(const fs::path &root)
{
    std::error_code error;
    if (!fs::exists(LinkStatus(root, error)))
        return;
    if (std::optional<FolderLock> lock = TakeOutputFolderLock(root))
        lock->Release();
    Result<fs::path> aside = SetAsideForRemoval(root);
    fs::path removed = aside.Ok() ? std::move(aside.Value()) : root;
    if (IsMarkedFolder(removed))
        RemoveLeftoverInBackground(std::move(removed));
    else
        RemoveTreeInBackground(std::move(removed));
}

// The temporary tree once some of its entries could not be put in place: what was left in it
// only because it was unchanged goes, and the tree with the entries in `failed` is handed over
// to the user. Returns where they are.
fs::path KeepFailedEntries(const fs::path &root, const std::vector<EntryText> &entries, const std::vector<char> &failed,
                           const QString &visibleName)
{
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::error_code ignored;
        // A folder goes only when nothing is left in it.
        if (!failed[i])
            fs::remove(fs::path(entries[i]), ignored);
    }
    return HandOverToUser(root, visibleName);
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

EntryText ChildPath(const EntryText &directory, const EntryText &name)
{
    EntryText path = directory;
    path += fs::path::preferred_separator;
    path += name;
    return path;
}

// A folder being listed: what is in it, the next of those to take, and the entry the folder
// is listed as once everything below it is.
struct ListedFolder {
#ifdef Q_OS_WIN
    explicit ListedFolder(EntryText path, bool marked = false) : self(std::move(path)), marked(marked)
    {
        std::error_code error;
        for (fs::directory_iterator it(self, error), end; !error && it != end; it.increment(error)) {
            // A link to a folder is listed, never followed.
            const bool isDirectory = LinkStatus(*it, error).type() == fs::file_type::directory;
            Add(it->path().filename().native(), isDirectory);
        }
    }
#else
    // The folder is opened relative to its parent's descriptor, never through a link below the
    // root, and its entries' types come from the listing: no look-up by path, none per entry.
    ListedFolder(int parent, const char *name, EntryText path, bool marked = false)
        : folder(parent, name, parent == AT_FDCWD), self(std::move(path)), marked(marked)
    {
        if (folder.IsOpen())
            ReadFolder(folder.Get(),
                       [this](const char *child, EntryType type) { Add(child, type == EntryType::Directory); });
    }
    FolderDescriptor folder;
#endif

    // The program's own folders and files are no content: a folder is known by its marker,
    // whatever its name, so that a package's files of any name arrive.
    void Add(EntryText name, bool isDirectory)
    {
        if (IsUnpackerOrMergeTemporaryName(name) || (marked && IsOwnershipFileName(name))
            || (isDirectory && IsMarkedFolder(ChildPath(self, name))))
            return;
        children.emplace_back(std::move(name), isDirectory);
    }

    std::vector<std::pair<EntryText, bool>> children; // names, and whether a folder
    std::size_t next = 0;
    EntryText self;
    bool marked; // the folder is the program's: the files that prove it are not listed
};

// ListFilesRecursive, into plain text.
void ListEntries(const fs::path &directory, std::vector<EntryText> &list, const std::function<void()> &betweenEntries)
{
    if (directory.empty())
        return;
    // No recursion: a tree may be deeper than the stack allows.
    std::vector<ListedFolder> levels;
    // The root may be a temporary folder of the program: only its content is merged.
    const bool marked = IsMarkedFolder(directory);
#ifdef Q_OS_WIN
    levels.emplace_back(directory.native(), marked);
#else
    levels.emplace_back(AT_FDCWD, directory.c_str(), directory.native(), marked);
#endif
    while (!levels.empty()) {
        ListedFolder &level = levels.back();
        if (level.next == level.children.size()) {
            EntryText self = std::move(level.self);
            levels.pop_back();
            if (!levels.empty()) {
                list.push_back(std::move(self));
                if (betweenEntries)
                    betweenEntries();
            }
            continue;
        }
        const auto &[name, isDirectory] = level.children[level.next++];
        // The path is built from the folder's own text, so that the root stays its beginning.
        EntryText path = ChildPath(level.self, name);
        if (isDirectory) {
#ifdef Q_OS_WIN
            levels.emplace_back(std::move(path));
#else
            const int parent = level.folder.Get();
            levels.emplace_back(parent, name.c_str(), std::move(path));
#endif
            continue;
        }
        list.push_back(std::move(path));
        if (betweenEntries)
            betweenEntries();
    }
}

} // namespace

void ListFilesRecursive(const fs::path &directory, std::vector<fs::path> &list,
                        const std::function<void()> &betweenEntries)
{
    std::vector<EntryText> texts;
    ListEntries(directory, texts, betweenEntries);
    list.insert(list.end(), std::make_move_iterator(texts.begin()), std::make_move_iterator(texts.end()));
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
    std::vector<EntryText> entries;
    ListEntries(merger.SourceRoot(), entries, pump);
    const int count = int(entries.size());
    progress.SetMaximum(count);

    const std::vector<char> unchanged = FindUnchangedFiles(entries, merger, progress);
    std::vector<char> failed(entries.size(), 0);
    for (int i = 0; i < count; ++i) {
        progress.SetPosition(i);
        progress.ProcessEvents();
        const Outcome outcome = merger.MergeFile(entries[i], unchanged[std::size_t(i)]);
        // An entry that could not be put in place is new all the same: it is listed, and kept.
        if (outcome != Outcome::Skipped)
            result.transferred.append(DisplayPath(merger.RelativePath(entries[i])));
        failed[std::size_t(i)] = outcome == Outcome::Failed;
    }
    progress.SetPosition(count);

    const bool anyFailed = std::find(failed.begin(), failed.end(), 1) != failed.end();
    if (anyFailed && request.removeSourceTree)
        result.keptFolder =
            DisplayPath(KeepFailedEntries(merger.SourceRoot(), entries, failed, request.keptFolderName));
    else if (anyFailed)
        result.keptFolder = DisplayPath(merger.SourceRoot());
    else if (request.removeSourceTree)
        RemoveSourceTree(merger.SourceRoot());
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
