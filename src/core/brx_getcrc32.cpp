#include "brx_getcrc32.h"

#include <QFile>

#include <libdeflate.h>

namespace zelq {

namespace {

// Big enough that the cost of each read call vanishes (a third faster than 32 KiB blocks on
// large files), small enough that the block just read is still in the processor's cache when
// it is summed.
constexpr qint64 kBlockSize = 256 * 1024;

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

FileSum SumFile(const QFileInfo &info)
{
    if (!info.isFile())
        return {};
    // Qt opens for reading with others allowed to read and write meanwhile.
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    quint32 value = 0xFFFFFFFF;
    char *buffer = ReadBuffer();
    qint64 count;
    while ((count = file.read(buffer, kBlockSize)) > 0)
        value = UpdateCRC32(value, buffer, std::size_t(count));
    return {~value, count == 0};
}

} // namespace

quint32 UpdateCRC32(quint32 value, const void *buffer, std::size_t count)
{
    // libdeflate carries the complemented value from call to call.
    return ~libdeflate_crc32(~value, buffer, count);
}

quint32 GetFileCRC32(const QString &path) { return SumFile(QFileInfo(path)).crc; }

std::optional<quint32> CompleteFileCRC32(const QString &path) { return CompleteFileCRC32(QFileInfo(path)); }

std::optional<quint32> CompleteFileCRC32(const QFileInfo &file)
{
    const FileSum sum = SumFile(file);
    if (!sum.complete)
        return std::nullopt;
    return sum.crc;
}

} // namespace zelq
