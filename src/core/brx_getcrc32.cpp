#include "brx_getcrc32.h"

#include <libdeflate.h>

#include "native_path.h"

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

// One buffer for the program's whole run, so a checksum allocates nothing but the file handle.
char *ReadBuffer()
{
    alignas(64) static char buffer[kBlockSize];
    return buffer;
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
// without waiting for a writer should it be a pipe.
int OpenForReading(const char *path)
{
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    const int fd = ::open(path, kFlags | O_NOATIME);
    // Only the file's owner may leave its access time alone.
    if (fd < 0 && errno == EPERM)
        return ::open(path, kFlags);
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

FileSum SumFile(const std::filesystem::path &path)
{
    const int fd = OpenForReading(path.c_str());
    if (fd < 0)
        return {};
    struct stat facts {};
    FileSum sum;
    if (::fstat(fd, &facts) == 0 && S_ISREG(facts.st_mode)) {
        quint32 value = 0xFFFFFFFF;
        char *buffer = ReadBuffer();
        ssize_t count;
        while ((count = ReadBlock(fd, buffer)) > 0)
            value = UpdateCRC32(value, buffer, std::size_t(count));
        sum = {~value, count == 0};
    }
    ::close(fd);
    return sum;
}

#endif

} // namespace

quint32 UpdateCRC32(quint32 value, const void *buffer, std::size_t count)
{
    // libdeflate carries the complemented value from call to call.
    return ~libdeflate_crc32(~value, buffer, count);
}

quint32 GetFileCRC32(const QString &path) { return SumFile(NativePath(path)).crc; }

std::optional<quint32> CompleteFileCRC32(const std::filesystem::path &path)
{
    const FileSum sum = SumFile(path);
    if (!sum.complete)
        return std::nullopt;
    return sum.crc;
}

} // namespace zelq
