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
    Merger(const MergeRequest &request, MergeObserver &observer)
        : request_(request), observer_(observer), sourceRoot_(NativePath(request.sourceRoot)),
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
        if (const FileFailure failure = PrepareFolder(target.parent_path())) {
            observer_.ReportFailure(*failure);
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
        observer_.PumpEvents();
        // Looked at again right before the writes: summing may have taken a while.
        FileFailure failure = LinkOnTheWay(target.parent_path());
        const TransferKind kind = request_.copyInsteadOfMove ? TransferKind::Copy : TransferKind::Move;
        const bool keepBackup = request_.keepBackups && replacesFile;
        if (!failure) {
            written_.insert(target.native());
            if (keepBackup)
                written_.insert(BackupName(target).native());
            failure = TransferEntry(entry, target, kind, keepBackup);
        }
        if (failure) {
            observer_.ReportFailure(*failure);
            return false;
        }
        return true;
    }

private:
    // Makes sure that nothing is written to `folder` through a link, and clears it of
    // leftovers of stopped merges. Folders on the way that don't exist yet are made later, by
    // the transfer.
    FileFailure PrepareFolder(const fs::path &folder)
    {
        if (folder == preparedFolder_)
            return preparedFailure_;
        preparedFolder_ = folder;
        preparedFailure_ = LinkOnTheWay(folder);
        std::error_code error;
        if (!preparedFailure_ && fs::is_directory(fs::symlink_status(folder, error)))
            RemoveStaleStagings(folder);
        return preparedFailure_;
    }

    // A failure naming the first link between the destination root and `folder`, if any. The
    // root itself may be a link: the user chose it.
    FileFailure LinkOnTheWay(const fs::path &folder) const
    {
        const auto &native = folder.native();
        const auto &root = destinationRoot_.native();
        if (native.size() <= root.size())
            return std::nullopt;
        for (auto end = native.find(fs::path::preferred_separator, root.size() + 1);;
             end = native.find(fs::path::preferred_separator, end + 1)) {
            const fs::path step = native.substr(0, end);
            std::error_code error;
            const fs::file_status status = fs::symlink_status(step, error);
            if (!fs::exists(status))
                return std::nullopt;
            if (IsLinkOrJunction(status))
                return QString::fromStdString(std::make_error_code(std::errc::too_many_symbolic_link_levels).message())
                       + u' ' + DisplayPath(step);
            if (end == fs::path::string_type::npos)
                return std::nullopt;
        }
    }

    const MergeRequest &request_;
    MergeObserver &observer_;
    const fs::path sourceRoot_;
    const fs::path destinationRoot_;
    fs::path preparedFolder_;
    FileFailure preparedFailure_;
    std::unordered_set<fs::path::string_type> written_;  // targets and backups of this merge
};

// For every entry, whether it is a file with the same content as its target (HaveSameContent),
// found on two threads at once: reading the files is most of a merge's time. The calling
// thread takes its share and lets the observer pump events between entries.
std::vector<char> FindUnchangedFiles(const std::vector<fs::path> &entries, const Merger &merger,
                                     MergeObserver &observer)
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
    work([&observer] { observer.PumpEvents(); });
    if (helper.joinable())
        helper.join();
    return same;
}

// Takes the finished temporary tree off the user's wait: renamed aside at once, removed in
// the background. A tree that can't be renamed is removed here and now, as before.
void RemoveSourceTree(const fs::path &root, const std::function<void()> &pump)
{
    std::error_code error;
    if (!fs::exists(fs::symlink_status(root, error)))
        return;
    if (const std::optional<fs::path> aside = SetAsideForRemoval(root))
        RemoveTreeInBackground(*aside);
    else
        RemoveTree(root, pump);
}

fs::path ChildPath(const fs::path &directory, const fs::path &name)
{
    auto path = directory.native();
    path += fs::path::preferred_separator;
    path += name.native();
    return path;
}

} // namespace

void ListFilesRecursive(const fs::path &directory, std::vector<fs::path> &list, const std::function<void()> &betweenEntries)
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
        const bool isDirectory = level.it->symlink_status(error).type() == fs::file_type::directory;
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

QStringList CompareAndMerge(const MergeRequest &request, MergeObserver &observer)
{
    // An empty root would stand for the current or the top folder of the file system.
    if (request.sourceRoot.isEmpty() || request.destinationRoot.isEmpty()) {
        observer.SetMaximum(0);
        return {};
    }
    Merger merger(request, observer);
    const auto pump = [&observer] { observer.PumpEvents(); };
    std::vector<fs::path> entries;
    ListFilesRecursive(merger.SourceRoot(), entries, pump);
    const int count = int(entries.size());
    observer.SetMaximum(count);

    const std::vector<char> unchanged = FindUnchangedFiles(entries, merger, observer);
    QStringList transferred;
    for (int i = 0; i < count; ++i) {
        observer.SetPosition(i);
        observer.PumpEvents();
        if (merger.MergeFile(entries[i], unchanged[std::size_t(i)]))
            transferred.append(DisplayPath(merger.RelativePath(entries[i])));
    }
    observer.SetPosition(count);
    entries.clear();

    if (request.removeSourceTree)
        RemoveSourceTree(merger.SourceRoot(), pump);
    return transferred;
}

QString FailureSummary(const QStringList &failures, const QString &countLine)
{
    QString text = failures.mid(0, kListedFailures).join(u'\n');
    if (failures.size() > kListedFailures)
        text += u'\n' + countLine.arg(kListedFailures).arg(failures.size());
    return text;
}

} // namespace zelq
