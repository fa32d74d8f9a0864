/*
 * Builds and recognises temporary names, and carries an output folder from its making to its
 * hand-over or removal. CreateTemporaryOutputFolder makes the folder, marks it and files its lock
 * in a process-wide map under the folder's path. TakeOutputFolderLock takes the lock out of that
 * map again, and HandOverToUser goes through it before it unmarks and renames the tree.
 * SetAsideForRemoval doesn't touch the map, so a lock is still found under the path the folder was
 * made with. The name tests compare characters and never look at the disk.
 */
#include "core/merge/temporary_names.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <algorithm>
#include <map>
#include <mutex>
#include <system_error>

#include "core/base/native_path.h"
#include "core/base/system_error_text.h"

#ifdef Q_OS_WIN
#include <QTemporaryDir>
#else
#include <cerrno>
#include <cstdlib>
#include <string>

#include "core/base/system_error.h"
#endif

namespace zelq {

namespace {

constexpr std::string_view kUnpackerPrefix = ".~zelqunpack-";
constexpr std::string_view kMergeStagingPrefix = ".~zelqmerge-";
constexpr std::string_view kOutputFolderPrefix = ".~zelqtmp-";
// The start must equal kOutputFolderPrefix, or leftovers would not be recognised, and the count of
// X must equal kFilled in MakeFreshOutputFolder.
constexpr auto kOutputFolderTemplate = u".~zelqtmp-XXXXXX";
constexpr std::string_view kSetAsidePrefix = ".~zelqgone-";

bool StartsWith(NativeView name, std::string_view prefix)
{
    // The prefix is ASCII: comparing the native characters one by one suits both forms.
    if (name.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (name[i] != static_cast<std::filesystem::path::value_type>(prefix[i]))
            return false;
    }
    return true;
}

QString FailureText(const std::error_code &error, const QString &path) { return ErrorCodeText(error) + u' ' + path; }

} // namespace

bool IsMergeStagingName(NativeView name) { return StartsWith(name, kMergeStagingPrefix); }

namespace {

bool IsAsciiDigit(std::filesystem::path::value_type c) { return c >= '0' && c <= '9'; }

// Runs of digits, joined by at most `dashes` single dashes.
bool IsNumberTail(NativeView tail, int dashes)
{
    // True just after a digit, so a dash at the start, a doubled dash, a dash at the end and an
    // empty tail all fail. With one dash allowed, "12" and "12-3" pass; "-3", "12-" and "1-2-3"
    // don't.
    bool digitBefore = false;
    for (const auto c : tail) {
        if (IsAsciiDigit(c)) {
            digitBefore = true;
        } else if (c == '-' && digitBefore && dashes-- > 0) {
            digitBefore = false;
        } else {
            return false;
        }
    }
    return digitBefore;
}

bool IsHexTail(NativeView tail, std::size_t length)
{
    // Lower case only, as QString::arg writes base 16 in RandomName: "0000001f" passes, "0000001F"
    // doesn't.
    return tail.size() == length
           && std::all_of(tail.begin(), tail.end(), [](auto c) { return IsAsciiDigit(c) || (c >= 'a' && c <= 'f'); });
}

// The random part of the merge's names: 8 hexadecimal digits.
constexpr std::size_t kRandomDigits = 8;

} // namespace

bool IsUnpackerOrMergeTemporaryName(NativeView name)
{
    if (StartsWith(name, kUnpackerPrefix))
        return IsNumberTail(name.substr(kUnpackerPrefix.size()), 1);
    // The prefix test must come first: substr throws when the name is shorter than the prefix.
    return StartsWith(name, kMergeStagingPrefix) && IsHexTail(name.substr(kMergeStagingPrefix.size()), kRandomDigits);
}

namespace {

// `prefix` followed by 8 random hexadecimal digits, in `folder`.
std::filesystem::path RandomName(const std::filesystem::path &folder, std::string_view prefix)
{
    const quint32 tag = QRandomGenerator::global()->generate();
    // The zero padding gives the fixed length that IsHexTail asks for: a tag of 31 becomes
    // "0000001f". A 32-bit tag never needs more than 8 digits.
    const QString name = QString::fromLatin1(prefix.data(), qsizetype(prefix.size()))
                         + QStringLiteral("%1").arg(tag, int(kRandomDigits), 16, QChar(u'0'));
    return folder / NativePath(name);
}

} // namespace

std::filesystem::path MergeStagingName(const std::filesystem::path &folder)
{
    // The disk isn't looked at, so the caller has to cope with a name that is taken.
    return RandomName(folder, kMergeStagingPrefix);
}

Result<std::filesystem::path> SetAsideForRemoval(const std::filesystem::path &folder)
{
    // A name that is taken (by a leftover) makes the rename fail or, for an empty folder,
    // replace it: either is harmless, the next tries take other names.
    constexpr int kTries = 4;
    std::error_code error;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        // The new name lies in the same parent, so the rename moves no contents. `folder` must not
        // end with a separator, or parent_path would give the folder itself.
        const std::filesystem::path aside = RandomName(folder.parent_path(), kSetAsidePrefix);
        std::error_code statusError;
        if (std::filesystem::exists(LinkStatus(aside, statusError))) {
            // Without this, four taken names in a row would end in a failure with no error to
            // report.
            error = std::make_error_code(std::errc::file_exists);
            continue;
        }
        std::filesystem::rename(folder, aside, error);
        if (!error)
            return aside;
    }
    return Fail(FailureText(error, DisplayPath(folder)));
}

bool IsLeftoverOutputFolderName(NativeView name)
{
    // Only the prefix counts here, so any tail passes, unlike the stricter test for the names of
    // files.
    return StartsWith(name, kOutputFolderPrefix) || StartsWith(name, kSetAsidePrefix);
}

namespace {

// The locks of the output folders this process made, until their merges take them.
class HeldLocks {
public:
    void Add(std::filesystem::path folder, FolderLock lock)
    {
        const std::lock_guard guard(mutex_);
        locks_.insert_or_assign(std::move(folder), std::move(lock));
    }

    std::optional<FolderLock> Take(const std::filesystem::path &folder)
    {
        const std::lock_guard guard(mutex_);
        // Paths are compared as written: another spelling of the same folder, such as a relative
        // one, finds nothing.
        const auto found = locks_.find(folder);
        if (found == locks_.end())
            return std::nullopt;
        // Moved out before the erase, which destroys the map's own element.
        FolderLock lock = std::move(found->second);
        locks_.erase(found);
        return lock;
    }

private:
    std::mutex mutex_;
    std::map<std::filesystem::path, FolderLock> locks_;
};

HeldLocks &OutputFolderLocks()
{
    // Made on first use, which C++ guards against threads racing; locks nobody took stay here
    // until the process ends.
    static HeldLocks locks;
    return locks;
}

Result<QString> MakeFreshOutputFolder(const QString &unpackDir)
{
    std::error_code error;
    // A folder that exists already is no error here.
    std::filesystem::create_directories(NativePath(unpackDir), error);
    if (error)
        return Fail(FailureText(error, unpackDir));
    // A root folder ends with its separator already.
    const QString inUnpackDir = unpackDir.endsWith(kPathSeparator) ? unpackDir : unpackDir + kPathSeparator;
    const QString pattern = inUnpackDir + QString::fromUtf16(kOutputFolderTemplate);
#ifdef Q_OS_WIN
    QTemporaryDir folder(pattern);
    if (!folder.isValid())
        return Fail(folder.errorString() + u' ' + unpackDir);
    // Otherwise the destructor would delete the new folder on return.
    folder.setAutoRemove(false);
    return folder.path();
#else
    // mkdtemp makes the folder only when its name is free, readable by its owner alone.
    std::string name = NativePath(pattern).native();
    // mkdtemp writes the final name over the X letters in place, hence the modifiable copy.
    if (!mkdtemp(name.data()))
        return Fail(SystemErrorText(errno) + u' ' + unpackDir);
    // Only the six letters at the end were filled in, all of them ASCII.
    constexpr qsizetype kFilled = 6;
    // The rest comes from `pattern`, so the path's native bytes need no conversion back to a
    // QString.
    return pattern.chopped(kFilled) + QString::fromLatin1(name.data() + name.size() - kFilled, kFilled);
#endif
}

} // namespace

Result<QString> CreateTemporaryOutputFolder(const QString &unpackDir)
{
    const Result<QString> made = MakeFreshOutputFolder(unpackDir);
    if (!made.Ok())
        return made;
    const std::filesystem::path folder = NativePath(made.Value());
    Result<FolderLock> marked = FolderLock::MarkAsOwn(folder);
    if (!marked.Ok()) {
        // A failed removal is not reported, so that the caller gets the reason the marking failed.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        return Fail(marked.Error());
    }
    // Filed before the path is returned, so whoever knows the path can take the lock.
    OutputFolderLocks().Add(folder, std::move(marked.Value()));
    return made;
}

std::optional<FolderLock> TakeOutputFolderLock(const std::filesystem::path &folder)
{
    return OutputFolderLocks().Take(folder);
}

std::filesystem::path HandOverToUser(const std::filesystem::path &folder, const QString &visibleName)
{
    std::optional<FolderLock> lock = TakeOutputFolderLock(folder);
    if (!lock)
        lock = FolderLock::TakeOverLeftover(folder);
    // This comes before the returns and renames below, so a tree that keeps its temporary name is
    // unmarked too.
    if (lock)
        lock->Unmark();
    if (visibleName.isEmpty())
        return folder;
    // The time is joined by dashes because a Windows file name can't hold a colon.
    const QString stem =
        visibleName + u' ' + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"));
    constexpr int kTries = 20;
    for (int attempt = 1; attempt <= kTries; ++attempt) {
        // The tries run "stem", "stem (2)" and so on to "stem (20)". The number goes into the
        // suffix alone, so a "%1" in the visible name stays as it is.
        const QString name = attempt == 1 ? stem : stem + QStringLiteral(" (%1)").arg(attempt);
        const std::filesystem::path visible = folder.parent_path() / NativePath(name);
        std::error_code error;
        // A rename would replace an empty folder of that name.
        if (std::filesystem::exists(LinkStatus(visible, error)))
            continue;
        std::filesystem::rename(folder, visible, error);
        if (!error)
            return visible;
    }
    return folder;
}

} // namespace zelq
