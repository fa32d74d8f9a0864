// The comparison's checksum (HaveSameSizeAndCRC32, which reads both files to their ends) on a
// large file that sits in the page cache, compared with itself, against plain reading of the
// same file. Prints the throughputs and their ratio; the data lives under /tmp.
//   bench_crc32 [file size in MiB, default 1024]

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

#include "core/base/native_path.h"
#include "core/merge/brx_getcrc32.h"

using namespace zelq;

namespace {

const QString kDataDir = QStringLiteral("/tmp/zelq_bench");

QString EnsureDataFile(qint64 size)
{
    QDir().mkpath(kDataDir);
    const QString path = kDataDir + QStringLiteral("/crc_%1.bin").arg(size);
    if (QFileInfo(path).size() == size)
        return path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("can't write %s", qPrintable(path));
    QByteArray block(1 << 20, Qt::Uninitialized);
    QRandomGenerator generator(1);
    for (qint64 written = 0; written < size; written += block.size()) {
        generator.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        file.write(block.constData(), qMin<qint64>(block.size(), size - written));
    }
    return path;
}

// Reads the whole file in blocks of `blockSize`, handing each block to `consume`.
void ReadInBlocks(const QString &path, qint64 blockSize, const std::function<void(const char *, qint64)> &consume)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        qFatal("can't read %s", qPrintable(path));
    std::vector<char> buffer(static_cast<std::size_t>(blockSize));
    qint64 count;
    while ((count = file.read(buffer.data(), blockSize)) > 0)
        consume(buffer.data(), count);
}

// The best of a few runs, in GB/s.
double Throughput(qint64 size, const std::function<void()> &run)
{
    constexpr int kRuns = 5;
    qint64 best = std::numeric_limits<qint64>::max();
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        best = qMin(best, timer.nsecsElapsed());
    }
    return double(size) / double(best);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 sizeMiB = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    const qint64 size = sizeMiB << 20;
    const QString path = EnsureDataFile(size);
    ReadInBlocks(path, 1 << 20, [](const char *, qint64) {}); // into the page cache

    std::printf("file: %s, %lld MiB, in the page cache\n", qPrintable(path), sizeMiB);
    double bestPlain = 0;
    for (const qint64 block : {qint64(32) << 10, qint64(256) << 10, qint64(1) << 20}) {
        const double plain = Throughput(size, [&] { ReadInBlocks(path, block, [](const char *, qint64) {}); });
        quint32 sink = 0;
        const double summed = Throughput(size, [&] {
            quint32 value = 0xFFFFFFFF;
            ReadInBlocks(path, block,
                         [&](const char *data, qint64 count) { value = UpdateCRC32(value, data, std::size_t(count)); });
            sink ^= value;
        });
        bestPlain = qMax(bestPlain, plain);
        std::printf("block %5lld KiB: plain reading %6.2f GB/s, reading + CRC-32 %6.2f GB/s (%.2fx)%s\n", block >> 10,
                    plain, summed, summed / plain, sink == 1 ? " " : "");
    }
    // Reading and summing take turns on one thread, so the sum of their times per byte is the
    // floor of what any one-thread checksum of a file can cost.
    std::vector<char> cached(256 << 10, 1);
    quint32 cachedSum = 0xFFFFFFFF;
    const double crcAlone = Throughput(size, [&] {
        for (qint64 done = 0; done < size; done += qint64(cached.size()))
            cachedSum = UpdateCRC32(cachedSum, cached.data(), cached.size());
    });
    std::printf("CRC-32 alone over a block in the cache: %.2f GB/s%s\n", crcAlone, cachedSum == 1 ? " " : "");
    std::printf("best ratio reading + CRC-32 in turn can reach: %.2fx\n", 1.0 / (1.0 + bestPlain / crcAlone));

    // Both sides are read, so the bytes summed are twice the file's size.
    const std::filesystem::path file = NativePath(path);
    bool same = false;
    const double compared = Throughput(2 * size, [&] { same = HaveSameSizeAndCRC32(file, file); });
    std::printf("HaveSameSizeAndCRC32: %.2f GB/s%s\n", compared, same ? "" : " (the file differs from itself!)");
    std::printf("ratio HaveSameSizeAndCRC32 / fastest plain reading: %.2fx (goal >= 0.80x)\n", compared / bestPlain);
    return 0;
}
