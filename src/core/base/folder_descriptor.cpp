/*
 * Keeps an open folder as a descriptor with a single owner and lists its entries straight from the
 * kernel's records. A caller opens a FolderDescriptor, checks IsOpen, and hands Get() to
 * ReadFolder, which walks the records and asks TypeOf for the type of each entry it reports.
 * Moving hands the descriptor over, so that one object closes it.
 */
#include "core/base/folder_descriptor.h"

#ifndef Q_OS_WIN

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelq {

FolderDescriptor::FolderDescriptor(int parent, const char *name, bool followLink)
{
    // O_DIRECTORY makes the open fail for anything but a folder. O_NOFOLLOW concerns the last part
    // of `name` only: links earlier in it are still followed.
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
    do {
        fd_ = ::openat(parent, name, flags);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0)
        error_ = errno;
}

FolderDescriptor::~FolderDescriptor()
{
    if (fd_ >= 0)
        ::close(fd_);
}

FolderDescriptor::FolderDescriptor(FolderDescriptor &&other) noexcept : fd_(other.fd_), error_(other.error_)
{
    // Without this both destructors would close the same number, which by then may belong to
    // another open file.
    other.fd_ = -1;
}

FolderDescriptor &FolderDescriptor::operator=(FolderDescriptor &&other) noexcept
{
    // Moving an object onto itself would otherwise close the descriptor it is to keep.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.fd_;
        error_ = other.error_;
        other.fd_ = -1;
    }
    return *this;
}

namespace {

EntryType TypeOf(int folder, const char *name, unsigned char listedType)
{
    switch (listedType) {
    case DT_DIR:
        return EntryType::Directory;
    case DT_LNK:
        return EntryType::Link;
    case DT_UNKNOWN:
        break;
    default:
        return EntryType::Other;
    }
    // Some file systems don't tell the type in the listing.
    struct stat facts {};
    // An entry that vanished since it was listed fails here; it is still reported, as Other.
    if (::fstatat(folder, name, &facts, AT_SYMLINK_NOFOLLOW) != 0)
        return EntryType::Other;
    if (S_ISDIR(facts.st_mode))
        return EntryType::Directory;
    return S_ISLNK(facts.st_mode) ? EntryType::Link : EntryType::Other;
}

// The tests stop at the terminating zero, so a short name is not read past its end; "..." and ".a"
// are ordinary names.
bool IsDotOrDotDot(const char *name) { return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)); }

} // namespace

bool ReadFolder(int folder, const std::function<void(const char *name, EntryType type)> &visit)
{
    // Many entries per call: a folder of a few hundred files is read in one or two.
    constexpr std::size_t kBufferSize = 32 * 1024;
    // The records are read in place as dirent64, so the buffer needs that type's alignment.
    alignas(dirent64) char buffer[kBufferSize];
    for (;;) {
        const ssize_t count = ::getdents64(folder, buffer, kBufferSize);
        if (count == 0)
            return true;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (ssize_t offset = 0; offset < count;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(buffer + offset);
            // Records vary in length with their names, so each tells where the next one starts.
            offset += entry->d_reclen;
            if (!IsDotOrDotDot(entry->d_name))
                visit(entry->d_name, TypeOf(folder, entry->d_name, entry->d_type));
        }
    }
}

} // namespace zelq

#endif
