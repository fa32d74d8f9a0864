// CompareAndMerge of a fresh tree of 20,000 files (about 700 MB; 5% changed, 5% new) into an
// output folder, everything in the page cache, against reading both trees once and against
// rsync doing the same job. Prints the times and their ratios; the data lives under /tmp.
//   bench_merge [number of files, default 20000]

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <vector>

#include "brx_files.h"
#include "file_transfer.h"

using namespace zelq;
namespace fs = std::filesystem;

namespace {

const QString kBenchDir = QStringLiteral("/tmp/zelq_bench/merge");
constexpr int kRuns = 3;

enum class Kind { Same, Changed, New };

Kind KindOf(int i)
{
    switch (i % 20) {
    case 0:
        return Kind::New;
    case 1:
        return Kind::Changed;
    default:
        return Kind::Same;
    }
}

QString RelativePath(int i) { return QStringLiteral("/res/d%1/file%2.dat").arg(i / 100, 3, 10, QChar(u'0')).arg(i); }

void WriteFile(const QString &path, const QByteArray &bytes, const QDateTime &modified)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("can't write %s", qPrintable(path));
    file.setFileTime(modified, QFileDevice::FileModificationTime);
}

// The output folder and the fresh tree, made once and kept for later runs.
void EnsurePristineTrees(const QString &pristine, int files)
{
    const QString marker = pristine + QStringLiteral("/complete-%1").arg(files);
    if (QFileInfo::exists(marker))
        return;
    std::printf("making the trees under %s ...\n", qPrintable(pristine));
    RemoveTree(pristine);
    // Equal files get equal times, so that rsync need not touch them either.
    const QDateTime modified = QDateTime::currentDateTime().addDays(-1);
    QRandomGenerator generator(42);
    for (int i = 0; i < files; ++i) {
        QByteArray bytes(1024 + int(generator.bounded(68 * 1024)), Qt::Uninitialized);
        generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        const Kind kind = KindOf(i);
        if (kind != Kind::New)
            WriteFile(pristine + QStringLiteral("/out") + RelativePath(i), bytes, modified);
        if (kind == Kind::Changed) {
            bytes[bytes.size() / 2] = char(~bytes[bytes.size() / 2]);
            if (i % 40 == 1)
                bytes.append('+');
        }
        WriteFile(pristine + QStringLiteral("/new") + RelativePath(i), bytes, kind == Kind::Same ? modified : QDateTime::currentDateTime());
    }
    WriteFile(marker, {}, modified);
}

// A copy of a tree in no time: second names for its files. Neither CompareAndMerge nor rsync
// writes into an existing file, so the originals stay as they are.
void LinkTree(const QString &from, const QString &to)
{
    const fs::path source(from.toStdU16String());
    const fs::path target(to.toStdU16String());
    fs::create_directories(target);
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(source)) {
        const fs::path copy = target / entry.path().lexically_relative(source);
        if (entry.is_directory())
            fs::create_directories(copy);
        else
            fs::create_hard_link(entry.path(), copy);
    }
}

qint64 ReadTree(const QString &root)
{
    static std::vector<char> buffer(256 << 10);
    qint64 total = 0;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            qFatal("can't read %s", qPrintable(file.fileName()));
        qint64 count;
        while ((count = file.read(buffer.data(), qint64(buffer.size()))) > 0)
            total += count;
    }
    return total;
}

// The best of a few runs in seconds; `prepare` runs untimed before each.
double BestSeconds(const std::function<void()> &prepare, const std::function<void()> &run)
{
    qint64 best = std::numeric_limits<qint64>::max();
    for (int i = 0; i < kRuns; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        run();
        best = qMin(best, timer.nsecsElapsed());
    }
    return double(best) / 1e9;
}

void RunShell(const QString &command)
{
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    if (!shell.waitForFinished(-1) || shell.exitCode() != 0)
        qFatal("failed: %s\n%s", qPrintable(command), shell.readAllStandardError().constData());
}

struct Scene {
    QString pristine;
    QString work;
    bool alternativeFolder;

    QString Output() const { return work + QStringLiteral("/out"); }
    QString Source() const { return alternativeFolder ? work + QStringLiteral("/alt") : Output() + QStringLiteral("/tmp"); }

    void Prepare() const
    {
        RemoveTree(work);
        LinkTree(pristine + QStringLiteral("/out"), Output());
        LinkTree(pristine + QStringLiteral("/new"), Source());
        // Everything in the page cache before the clock starts.
        ReadTree(work);
    }

    MergeRequest Request(bool keepBackups) const
    {
        MergeRequest request;
        request.sourceRoot = Source();
        request.destinationRoot = Output();
        request.copyInsteadOfMove = alternativeFolder;
        request.removeSourceTree = !alternativeFolder;
        request.keepBackups = keepBackups;
        return request;
    }

    QString RsyncCommand(bool keepBackups) const
    {
        QString command = QStringLiteral("rsync -a --checksum ");
        if (keepBackups)
            command += QStringLiteral("--backup --suffix=.bak ");
        if (!alternativeFolder)
            command += QStringLiteral("--remove-source-files ");
        command += QStringLiteral("'%1/' '%2/'").arg(Source(), Output());
        if (!alternativeFolder)
            command += QStringLiteral(" && rm -rf '%1'").arg(Source());
        return command;
    }
};

void CompareWithRsync(const Scene &scene, bool keepBackups, const char *title, double readingSeconds)
{
    MergeObserver quiet;
    qsizetype transferred = 0;
    const double merge = BestSeconds([&] { scene.Prepare(); },
                                     [&] { transferred = CompareAndMerge(scene.Request(keepBackups), quiet).size(); });
    const double rsync = BestSeconds([&] { scene.Prepare(); }, [&] { RunShell(scene.RsyncCommand(keepBackups)); });
    std::printf("%s\n", title);
    std::printf("  CompareAndMerge:  %6.2f s, %lld entries transferred; %.2fx reading (goal <= 1.30x)\n", merge,
                qlonglong(transferred), merge / readingSeconds);
    std::printf("  rsync:            %6.2f s; CompareAndMerge / rsync %.2fx (goal <= 1.00x)\n", rsync, merge / rsync);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? QByteArray(argv[1]).toInt() : 20000;
    if (QStandardPaths::findExecutable(QStringLiteral("rsync")).isEmpty())
        qFatal("rsync is missing (apt-get install rsync)");
    const QString pristine = kBenchDir + QStringLiteral("/pristine");
    EnsurePristineTrees(pristine, files);

    qint64 bytes = 0;
    const double reading = BestSeconds([&] { ReadTree(pristine); }, [&] {
        bytes = ReadTree(pristine + QStringLiteral("/out")) + ReadTree(pristine + QStringLiteral("/new"));
    });
    std::printf("%d files in the fresh tree (5%% changed, 5%% new), both trees %.0f MB, in the page cache\n", files,
                double(bytes) / 1e6);
    std::printf("reading both trees once: %.2f s\n", reading);

    const QString work = kBenchDir + QStringLiteral("/work");
    CompareWithRsync({pristine, work, false}, false,
                     "normal mode (moves, temporary tree removed) against rsync --remove-source-files and rm -rf",
                     reading);
    CompareWithRsync({pristine, work, false}, true, "normal mode with backups against rsync --backup", reading);
    CompareWithRsync({pristine, work, true}, false, "alternative-folder mode (copies) against rsync", reading);
    RemoveTree(work);
    return 0;
}
