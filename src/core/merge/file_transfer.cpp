#include "core/merge/file_transfer.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <vector>

#include "core/base/folder_descriptor.h"
#include "core/base/native_path.h"
#include "core/base/system_error_text.h"
#include "core/base/worker_thread.h"
#include "core/merge/file_copy.h"
#include "core/merge/temporary_names.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zelq {

namespace fs = std::filesystem;

namespace {

QString FailureText(const std::error_code &error, const fs::path &path)
{
    return ErrorCodeText(error) + u' ' + DisplayPath(path);
}

// Runs `create` on fresh temporary names beside `target` until one was free. Returns the name
// created, or nothing with `error` set.
template <typename Create>
std::optional<fs::path> CreateUnderFreeName(const fs::path &target, Create create, std::error_code &error)
{
    constexpr int kAttempts = 16;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const fs::path name = MergeStagingName(target.parent_path());
        error.clear();
        create(name, error);
        if (!error)
            return name;
        if (error != std::errc::file_exists)
            return std::nullopt;
    }
    return std::nullopt;
}

#ifdef Q_OS_WIN
// A rename by the system itself: the standard library's asks it to copy across volumes, which
// it does for a file without keeping the target whole and refuses for a folder, and turns
// every failure but "access denied" into an input/output error.
void Rename(const fs::path &from, const fs::path &to, std::error_code &error)
{
    error.clear();
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
        return;
    const DWORD code = ::GetLastError();
    error = code == ERROR_NOT_SAME_DEVICE ? std::make_error_code(std::errc::cross_device_link)
                                          : std::error_code(int(code), std::system_category());
}
#else
void Rename(const fs::path &from, const fs::path &to, std::error_code &error) { fs::rename(from, to, error); }
#endif

void CreateFreshDirectory(const fs::path &path, std::error_code &error)
{
    if (!fs::create_directory(path, error) && !error)
        error = std::make_error_code(std::errc::file_exists);
}

void DiscardQuietly(const fs::path &path) { RemoveTree(path); }

void CopyAnyEntry(const fs::path &from, fs::file_status status, const fs::path &to, std::error_code &error,
                  CopySide &side)
{
    side = CopySide::Target;
    if (fs::is_symlink(status)) {
        fs::copy_symlink(from, to, error);
    } else if (fs::is_directory(status)) {
        // Entry by entry: the mingw library's fs::copy refuses to copy a folder into another
        // folder of the same drive ("File exists").
        CreateFreshDirectory(to, error);
        if (error)
            return;
        for (fs::directory_iterator it(from, error), end; !error && it != end; it.increment(error)) {
            const fs::file_status childStatus = LinkStatus(*it, error);
            if (!error)
                CopyAnyEntry(it->path(), childStatus, to / it->path().filename(), error, side);
            if (error)
                return;
        }
        // What is left is a failure to list the folder.
        if (error)
            side = CopySide::Source;
    } else {
        const CopyFailure failure = CopyRegularFile(from, to);
        error = failure.error;
        side = failure.side;
    }
}

// A complete copy of `from` under a fresh name beside `target`: a link as a link, a directory
// with everything below it (links inside copied as links). A failure names the system's text
// and `from` when reading it failed, else `target`: where the copy was to go, not the
// temporary name it had on the way.
Result<fs::path> StageCopy(const fs::path &from, const fs::path &target)
{
    std::error_code error;
    const fs::file_status status = LinkStatus(from, error);
    if (error)
        return Fail(FailureText(error, from));
    CopySide side = CopySide::Target;
    const std::optional<fs::path> staged = CreateUnderFreeName(
        target,
        [&](const fs::path &name, std::error_code &copyError) {
            CopyAnyEntry(from, status, name, copyError, side);
            // Once the name is taken, a failure leaves a partial copy that is ours to remove.
            if (copyError && copyError != std::errc::file_exists)
                DiscardQuietly(name);
        },
        error);
    if (!staged)
        return Fail(FailureText(error, side == CopySide::Source ? from : target));
    return *staged;
}

// Keeps the current content of `target` under its backup name. The backup is prepared under a
// temporary name, as a second name of the same file where the volume allows (else as a copy),
// and then replaces the older backup in one step.
Result<> BackUp(const fs::path &target)
{
    const fs::path backup = BackupName(target);
    std::error_code error;
    // A merge stopped between its backup and its move leaves the backup as a second name of
    // the target: it already holds the current content. A rename of another such name over it
    // would do nothing and leave the temporary name behind.
    if (fs::equivalent(target, backup, error))
        return {};
    std::optional<fs::path> staged = CreateUnderFreeName(
        target,
        [&](const fs::path &name, std::error_code &linkError) { fs::create_hard_link(target, name, linkError); },
        error);
    if (!staged) {
        Result<fs::path> copied = StageCopy(target, target);
        if (!copied.Ok())
            return Fail(copied.Error());
        staged = std::move(copied.Value());
    }
    Rename(*staged, backup, error);
    if (error) {
        DiscardQuietly(*staged);
        return Fail(FailureText(error, backup));
    }
    return {};
}

// Renames `staged` over `to`; a staged copy that can't be put in place is removed.
Result<> PutInPlace(const fs::path &staged, const fs::path &to)
{
    std::error_code error;
    Rename(staged, to, error);
    if (!error)
        return {};
    DiscardQuietly(staged);
    return Fail(FailureText(error, to));
}

// A move that a rename can't do because `from` lies on another volume.
Result<> MoveAcrossVolumes(const fs::path &from, const fs::path &to)
{
    const Result<fs::path> staged = StageCopy(from, to);
    if (!staged.Ok())
        return Fail(staged.Error());
    if (Result<> placed = PutInPlace(staged.Value(), to); !placed.Ok())
        return placed;
    RemoveTree(from);
    return {};
}

Result<> Move(const fs::path &from, const fs::path &to)
{
    std::error_code error;
    Rename(from, to, error);
    if (error == std::errc::cross_device_link)
        return MoveAcrossVolumes(from, to);
    if (error)
        return Fail(FailureText(error, to));
    return {};
}

// So that the entries of a directory can be listed and removed.
void MakeDirectoryAccessible(const fs::path &path, fs::perms current)
{
    constexpr fs::perms needed = fs::perms::owner_all;
    std::error_code ignored;
    if ((current & needed) != needed)
        fs::permissions(path, needed, fs::perm_options::add, ignored);
}

// An entry's own type (a link is a link), from what the listing of its folder told where the
// file system tells it: no look-up per entry.
fs::file_type OwnType(const fs::directory_entry &entry)
{
    std::error_code ignored;
    const fs::file_type type = LinkStatus(entry, ignored).type();
    return type == fs::file_type::symlink || type == fs::file_type::directory ? type : fs::file_type::regular;
}

void RemoveEntry(const fs::path &path, fs::file_type type, const std::function<void()> &betweenEntries)
{
    std::error_code error;
    if (type == fs::file_type::directory) {
        MakeDirectoryAccessible(path, LinkStatus(path, error).permissions());
        std::vector<std::pair<fs::path, fs::file_type>> children;
        for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error))
            children.emplace_back(it->path(), OwnType(*it));
        for (const auto &[child, childType] : children)
            RemoveEntry(child, childType, betweenEntries);
    }
    if (!fs::remove(path, error) && error && type != fs::file_type::symlink) {
        // A read-only attribute keeps a file from being removed on some systems.
        std::error_code ignored;
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ignored);
        fs::remove(path, ignored);
    }
    if (betweenEntries)
        betweenEntries();
}

#ifndef Q_OS_WIN

// Adds the owner's permissions in `wanted` to the entry `name` of the open folder `parent`,
// never through a link.
void AddOwnerPermissions(int parent, const char *name, mode_t wanted)
{
    struct stat facts {};
    if (::fstatat(parent, name, &facts, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(facts.st_mode)
        && (facts.st_mode & wanted) != wanted)
        ::fchmodat(parent, name, (facts.st_mode & 07777) | wanted, AT_SYMLINK_NOFOLLOW);
}

// Opens the folder `name` of the open folder `parent` for listing and for removing what is in
// it, making it accessible to its owner first where needed.
FolderDescriptor OpenForRemoval(int parent, const char *name)
{
    FolderDescriptor folder(parent, name, false);
    if (!folder.IsOpen() && folder.Error() == EACCES) {
        AddOwnerPermissions(parent, name, S_IRWXU);
        folder = FolderDescriptor(parent, name, false);
    }
    struct stat facts {};
    if (folder.IsOpen() && ::fstat(folder.Get(), &facts) == 0 && (facts.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmod(folder.Get(), (facts.st_mode & 07777) | S_IRWXU);
    return folder;
}

// RemoveEntry for the entry `name` of the open folder `parent` (AT_FDCWD for a whole path),
// whose whole path is `path`. Everything below a folder is named relative to it: one look-up
// of a single name per entry, and nothing is reached through a link that takes the place of a
// folder meanwhile.
// With `helped`, the first folder that holds several folders has its entries removed on two
// threads: removing is mostly waiting for the file system.
void RemoveEntryAt(int parent, const char *name, EntryType type, const fs::path &path,
                   const std::function<void()> &betweenEntries, bool helped = false)
{
    if (type == EntryType::Directory) {
        const FolderDescriptor folder = OpenForRemoval(parent, name);
        if (!folder.IsOpen() && (folder.Error() == EMFILE || folder.Error() == ENFILE)) {
            // Out of descriptors in a very deep tree: the rest goes by whole paths.
            RemoveEntry(path, fs::file_type::directory, betweenEntries);
            return;
        }
        std::vector<std::pair<std::string, EntryType>> children;
        if (folder.IsOpen())
            ReadFolder(folder.Get(),
                       [&](const char *child, EntryType childType) { children.emplace_back(child, childType); });
        const auto removeChild = [&](std::size_t i, const std::function<void()> &between, bool childHelped) {
            const auto &[child, childType] = children[i];
            const fs::path childPath = childType == EntryType::Directory ? path / child : fs::path();
            RemoveEntryAt(folder.Get(), child.c_str(), childType, childPath, between, childHelped);
        };
        const auto folders = std::count_if(children.begin(), children.end(),
                                           [](const auto &child) { return child.second == EntryType::Directory; });
        if (helped && folders > 1) {
            std::atomic<std::size_t> next = 0;
            const auto work = [&] {
                for (std::size_t i; (i = next.fetch_add(1)) < children.size();)
                    removeChild(i, {}, false);
            };
            WorkerThread helper(work);
            work();
            helper.Join();
        } else {
            for (std::size_t i = 0; i < children.size(); ++i)
                removeChild(i, betweenEntries, helped);
        }
    }
    const int flags = type == EntryType::Directory ? AT_REMOVEDIR : 0;
    if (::unlinkat(parent, name, flags) != 0 && type != EntryType::Link) {
        // A read-only attribute keeps a file from being removed on some systems.
        AddOwnerPermissions(parent, name, S_IWUSR);
        ::unlinkat(parent, name, flags);
    }
    if (betweenEntries)
        betweenEntries();
}

#endif

} // namespace

fs::path BackupName(const fs::path &target)
{
    fs::path backup = target;
    backup += ".bak";
    return backup;
}

Result<> TransferEntry(const fs::path &source, const fs::path &target, TransferKind kind, bool keepBackup)
{
    std::error_code error;
    // A rename can't put a folder in place of a file; find out before anything changes.
    if (fs::is_directory(LinkStatus(source, error)) && fs::exists(LinkStatus(target, error)))
        return Fail(FailureText(std::make_error_code(std::errc::file_exists), target));
    fs::create_directories(target.parent_path(), error);
    if (error)
        return Fail(FailureText(error, target.parent_path()));

    // A copy is made complete before anything at the target changes.
    std::optional<fs::path> staged;
    if (kind == TransferKind::Copy) {
        Result<fs::path> copied = StageCopy(source, target);
        if (!copied.Ok())
            return Fail(copied.Error());
        staged = std::move(copied.Value());
    }
    if (keepBackup) {
        if (Result<> backedUp = BackUp(target); !backedUp.Ok()) {
            if (staged)
                DiscardQuietly(*staged);
            return backedUp;
        }
    }
    return staged ? PutInPlace(*staged, target) : Move(source, target);
}

namespace {

void RemoveTreeHelped(const fs::path &root, const std::function<void()> &betweenEntries, bool helped)
{
    if (root.empty())
        return;
    std::error_code error;
    const fs::file_type type = LinkStatus(root, error).type();
    if (error)
        return;
#ifdef Q_OS_WIN
    Q_UNUSED(helped);
    RemoveEntry(root, type, betweenEntries);
#else
    const EntryType ownType = type == fs::file_type::directory ? EntryType::Directory
                              : type == fs::file_type::symlink ? EntryType::Link
                                                               : EntryType::Other;
    RemoveEntryAt(AT_FDCWD, root.c_str(), ownType, root, betweenEntries, helped);
#endif
}

} // namespace

void RemoveTree(const fs::path &root, const std::function<void()> &betweenEntries)
{
    RemoveTreeHelped(root, betweenEntries, false);
}

void RemoveTreeOnTwoThreads(const fs::path &root) { RemoveTreeHelped(root, {}, true); }

void RemoveStaleStagings(const fs::path &folder)
{
    std::vector<fs::path> stale;
#ifdef Q_OS_WIN
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (IsMergeStagingName(it->path().filename().native()))
            stale.push_back(it->path());
    }
#else
    // Every folder a merge writes to is looked through: names only, no path made per entry.
    const FolderDescriptor open(AT_FDCWD, folder.c_str(), true);
    if (open.IsOpen())
        ReadFolder(open.Get(), [&](const char *name, EntryType) {
            if (IsMergeStagingName(name))
                stale.push_back(folder / name);
        });
#endif
    for (const fs::path &leftover : stale)
        RemoveTree(leftover);
}

} // namespace zelq
