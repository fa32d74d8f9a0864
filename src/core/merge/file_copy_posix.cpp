/*
 * Copies one regular file with plain POSIX calls. The source is opened and examined first, because
 * the target is created with its permission bits and later given its times. A failure to open,
 * read, write or close returns at once with errno and the side concerned.
 */
#include "core/merge/file_copy.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace zelq {

namespace {

// Must run before another call can change errno; in a return statement it does so ahead of the
// descriptors' destructors.
CopyFailure Failed(CopySide side) { return {std::error_code(errno, std::generic_category()), side}; }

// Closes the descriptor however the copy ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int Get() const { return fd_; }
    // Closes it now; false when the system reports a late failure of the writes.
    bool Close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    // Negative after a failed open or once Close() has run, so the destructor closes nothing
    // twice.
    int fd_;
};

// Writes all of `size` bytes, going on after interruptions and short writes.
bool WriteAll(int fd, const char *data, ssize_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, std::size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return false;
        // If 100 of 300 bytes went out, the next round starts at byte 100 with 200 left.
        data += written;
        size -= written;
    }
    return true;
}

} // namespace

CopyFailure CopyRegularFile(const std::filesystem::path &from, const std::filesystem::path &to)
{
    Descriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat facts {};
    if (source.Get() < 0 || ::fstat(source.Get(), &facts) != 0)
        return Failed(CopySide::Source);
    // O_EXCL makes an existing name fail with EEXIST, which compares equal to
    // std::errc::file_exists.
    Descriptor target(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, facts.st_mode & 0777));
    if (target.Get() < 0)
        return Failed(CopySide::Target);
    constexpr std::size_t kBlock = std::size_t(1) << 18;
    std::vector<char> buffer(kBlock);
    for (;;) {
        const ssize_t got = ::read(source.Get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Failed(CopySide::Source);
        if (got == 0)
            break;
        if (!WriteAll(target.Get(), buffer.data(), got))
            return Failed(CopySide::Target);
    }
    // Set after the last write, since a later one would change the modification time again.
    const struct timespec times[2] = {facts.st_atim, facts.st_mtim};
    ::futimens(target.Get(), times);
    if (!target.Close())
        return Failed(CopySide::Target);
    return {};
}

} // namespace zelq
