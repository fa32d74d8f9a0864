#include "core/base/folder_ownership.h"

#include <QFile>

#include <cerrno>
#include <system_error>

#include "core/base/system_error.h"

namespace zelq {

namespace fs = std::filesystem;

namespace {

constexpr auto kMarkerName = u".~zelqowner";
constexpr auto kLockName = u".~zelqlock";
// The marker's whole content: a file of the same name that says anything else proves nothing.
constexpr QByteArrayView kMarkerText = "Made by the unpacker front-end for its own passing use; removed when unused.\n";

QString InFolder(const fs::path &folder, const char16_t *name)
{
    return DisplayPath(folder) + kPathSeparator + QString::fromUtf16(name);
}

// A lock that never counts as stale by its age: a merge may run for hours. It counts as stale
// only when the process that holds it is gone.
std::unique_ptr<QLockFile> LockIn(const fs::path &folder)
{
    auto lock = std::make_unique<QLockFile>(InFolder(folder, kLockName));
    lock->setStaleLockTime(0);
    return lock;
}

Result<> WriteMarker(const fs::path &folder)
{
    QFile marker(InFolder(folder, kMarkerName));
    if (const Result<> opened = OpenFile(marker, QIODevice::WriteOnly | QIODevice::NewOnly); !opened.Ok())
        return opened;
    if (marker.write(kMarkerText.data(), kMarkerText.size()) != kMarkerText.size() || !marker.flush())
        return Fail(marker.errorString() + u' ' + marker.fileName());
    return {};
}

} // namespace

bool IsOwnershipFileName(NativeView name)
{
    static const fs::path markerName = NativePath(QString::fromUtf16(kMarkerName));
    static const fs::path lockName = NativePath(QString::fromUtf16(kLockName));
    // QLockFile takes the lock file's name with a suffix while it removes a stale lock.
    return name == markerName.native() || name.starts_with(lockName.native());
}

bool IsMarkedFolder(const fs::path &folder)
{
    QFile marker(InFolder(folder, kMarkerName));
    if (!marker.open(QIODevice::ReadOnly))
        return false;
    return marker.read(kMarkerText.size() + 1) == kMarkerText;
}

FolderLock::FolderLock(fs::path folder, std::unique_ptr<QLockFile> lock)
    : folder_(std::move(folder)), lock_(std::move(lock))
{
}

Result<FolderLock> FolderLock::MarkAsOwn(const fs::path &folder)
{
    std::unique_ptr<QLockFile> lock = LockIn(folder);
    if (!lock->tryLock(0))
        return Fail(SystemErrorText(lock->error() == QLockFile::PermissionError ? EACCES : EIO) + u' '
                    + DisplayPath(folder));
    if (const Result<> marked = WriteMarker(folder); !marked.Ok())
        return Fail(marked.Error());
    return FolderLock(folder, std::move(lock));
}

std::optional<FolderLock> FolderLock::TakeOverLeftover(const fs::path &folder)
{
    if (!IsMarkedFolder(folder))
        return std::nullopt;
    std::unique_ptr<QLockFile> lock = LockIn(folder);
    if (!lock->tryLock(0))
        return std::nullopt;
    return FolderLock(folder, std::move(lock));
}

void FolderLock::Release()
{
    if (lock_)
        lock_->unlock();
}

void FolderLock::Unmark()
{
    QFile::remove(InFolder(folder_, kMarkerName));
    Release();
}

} // namespace zelq
