#include "core/merge/brx_getcrc32.h"

#include <libdeflate.h>

#include <memory>

#ifdef Q_OS_WIN
#include <QFile>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zelq {

namespace {

// Big enough that the cost of each read call vanishes (a third faster than 32 KiB blocks on
// large files), small enough that the block just read is still in the processor's cache when
// it is summed.
constexpr std::size_t kBlockSize = 256 * 1024;

// One buffer per thread for as long as the thread runs, so a checksum allocates nothing but
// the file handle, and files can be summed on several threads at once.
char *ReadBuffer()
{
    thread_local const std::unique_ptr<char[]> buffer(new char[kBlockSize]);
    return buffer.get();
}

struct FileSum {
    quint32 crc = 0;
    bool complete = false;
};

#ifdef Q_OS_WIN

FileSum SumFile(const std::filesystem::path &path)
{
    // Qt opens for reading with others allowed to read and write meanwhile.
    QFile file(QString::fromStdWString(path.native()));
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error) || !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    quint32 value = 0xFFFFFFFF;
    char *buffer = ReadBuffer();
    qint64 count;
    while ((count = file.read(buffer, qint64(kBlockSize))) > 0)
        value = UpdateCRC32(value, buffer, std::size_t(count));
    return {~value, count == 0};
}

#else

// Opens a file for reading without changing its access time where the system lets us, and
// without waiting for a writer should it be a pipe. `folder` is an open folder the name is
// relative to (AT_FDCWD: the current one), which spares the walk along the whole path.
int OpenForReading(int folder, const char *name)
{
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    const int fd = ::openat(folder, name, kFlags | O_NOATIME);
    // Only the file's owner may leave its access time alone.
    if (fd < 0 && errno == EPERM)
        return ::openat(folder, name, kFlags);
    return fd;
}

ssize_t ReadBlock(int fd, char *buffer)
{
    ssize_t count;
    do {
        count = ::read(fd, buffer, kBlockSize);
    } while (count < 0 && errno == EINTR);
    return count;
}

// A regular file open for reading, and its size when it was opened.
class OpenRegularFile {
public:
    OpenRegularFile(int folder, const char *name) : fd_(OpenForReading(folder, name))
    {
        struct stat facts {};
        if (fd_ >= 0 && ::fstat(fd_, &facts) == 0 && S_ISREG(facts.st_mode))
            size_ = facts.st_size;
    }
    ~OpenRegularFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenRegularFile(const OpenRegularFile &) = delete;
    OpenRegularFile &operator=(const OpenRegularFile &) = delete;

    bool IsOpen() const { return size_ >= 0; }
    off_t Size() const { return size_; }

    FileSum Sum() const
    {
        quint32 value = 0xFFFFFFFF;
        char *buffer = ReadBuffer();
        off_t total = 0;
        ssize_t count;
        while ((count = ReadBlock(fd_, buffer)) > 0) {
            value = UpdateCRC32(value, buffer, std::size_t(count));
            total += count;
            // A short read that reaches the size the file had when opened is its end: the
            // read that would return 0 is spared (most files fit in one block).
            if (std::size_t(count) < kBlockSize && total == size_) {
                count = 0;
                break;
            }
        }
        return {~value, count == 0};
    }

private:
    int fd_;
    off_t size_ = -1;
};

#endif

} // namespace

quint32 UpdateCRC32(quint32 value, const void *buffer, std::size_t count)
{
    // libdeflate carries the complemented value from call to call.
    return ~libdeflate_crc32(~value, buffer, count);
}

bool HaveSameSizeAndCRC32(const std::filesystem::path &first, const std::filesystem::path &second)
{
#ifdef Q_OS_WIN
    std::error_code error;
    const std::uintmax_t firstSize = std::filesystem::file_size(first, error);
    if (error || std::filesystem::file_size(second, error) != firstSize || error)
        return false;
    const FileSum firstSum = SumFile(first);
    const FileSum secondSum = firstSum.complete ? SumFile(second) : FileSum{};
    return firstSum.complete && secondSum.complete && firstSum.crc == secondSum.crc;
#else
    return HaveSameSizeAndCRC32At(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str());
#endif
}

#ifndef Q_OS_WIN

bool HaveSameSizeAndCRC32At(int firstFolder, const char *firstName, int secondFolder, const char *secondName)
{
    // Each file is opened once; its size comes with it. The second is opened first: in a
    // merge it is the old file, which is missing for every new one.
    const OpenRegularFile secondFile(secondFolder, secondName);
    if (!secondFile.IsOpen())
        return false;
    const OpenRegularFile firstFile(firstFolder, firstName);
    if (!firstFile.IsOpen() || secondFile.Size() != firstFile.Size())
        return false;
    const FileSum firstSum = firstFile.Sum();
    const FileSum secondSum = firstSum.complete ? secondFile.Sum() : FileSum{};
    return firstSum.complete && secondSum.complete && firstSum.crc == secondSum.crc;
}

#endif

} // namespace zelq
