// CompareAndMerge of a fresh tree of 20,000 files (about 700 MB; 5% changed, 5% new) into an
// output folder, everything in the page cache, against reading both trees once and against
// rsync doing the same job. What the user waits for is timed twice: until the merge returns
// (the new files window opens) and until the temporary tree is gone as well, each beside
// `rsync -a --checksum --dry-run` of the same trees. Prints the best wall-clock and processor times of a few rounds and
// their ratios; the rounds take turns, so that other work on the machine weighs on all alike.
// The data lives under /tmp. POSIX systems only (rsync, /bin/sh, processor times).
//   bench_merge [number of files, default 20000] [rounds, default 5]

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <vector>

#include "core/base/native_path.h"
#include "core/base/worker_thread.h"
#include "core/merge/background_removal.h"
#include "core/merge/brx_files.h"
#include "core/merge/file_transfer.h"

using namespace zelq;
namespace fs = std::filesystem;

namespace {

const QString kBenchDir = QStringLiteral("/tmp/zelq_bench/merge");
constexpr int kDefaultRounds = 5;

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
    const QString marker = pristine + QStringLiteral("/complete");
    if (QFileInfo::exists(marker))
        return;
    std::printf("making the trees under %s ...\n", qPrintable(pristine));
    RemoveTree(NativePath(pristine));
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
        WriteFile(pristine + QStringLiteral("/new") + RelativePath(i), bytes,
                  kind == Kind::Same ? modified : QDateTime::currentDateTime());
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

double Seconds(const timeval &time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; }

// Processor time of this process and of its children that have ended.
double ProcessorSeconds()
{
    rusage self{};
    rusage children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    return Seconds(self.ru_utime) + Seconds(self.ru_stime) + Seconds(children.ru_utime) + Seconds(children.ru_stime);
}

// The best times of the runs so far.
struct Figures {
    double wall = std::numeric_limits<double>::max();
    double processor = std::numeric_limits<double>::max();

    // `prepare` runs untimed before `run`.
    void Measure(const std::function<void()> &prepare, const std::function<void()> &run)
    {
        prepare();
        const Stopwatch stopwatch;
        run();
        Record(stopwatch);
    }

    struct Stopwatch {
        Stopwatch() { timer.start(); }
        double processorBefore = ProcessorSeconds();
        QElapsedTimer timer;
    };
    void Record(const Stopwatch &stopwatch)
    {
        wall = qMin(wall, double(stopwatch.timer.nsecsElapsed()) / 1e9);
        processor = qMin(processor, ProcessorSeconds() - stopwatch.processorBefore);
    }
};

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
    QString Source() const
    {
        return alternativeFolder ? work + QStringLiteral("/alt") : Output() + QStringLiteral("/tmp");
    }

    void Prepare() const
    {
        RemoveTree(NativePath(work));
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

    // What rsync needs to find the files to transfer, transferring nothing.
    QString RsyncDryRunCommand() const
    {
        return QStringLiteral("rsync -a --checksum --dry-run '%1/' '%2/'").arg(Source(), Output());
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

struct Contest {
    const char *title;
    Scene scene;
    bool keepBackups;
    Figures merge;    // until the temporary tree is gone too
    Figures returned; // until the merge returns
    Figures rsync;
    Figures rsyncDryRun;
    qsizetype transferred = 0;

    void RunRound()
    {
        SilentProgress quiet;
        scene.Prepare();
        const Figures::Stopwatch stopwatch;
        transferred = CompareAndMerge(scene.Request(keepBackups), quiet).transferred.size();
        returned.Record(stopwatch);
        WaitForBackgroundRemovals();
        merge.Record(stopwatch);
        rsync.Measure([this] { scene.Prepare(); }, [this] { RunShell(scene.RsyncCommand(keepBackups)); });
        rsyncDryRun.Measure([this] { scene.Prepare(); }, [this] { RunShell(scene.RsyncDryRunCommand()); });
    }

    void Print(const Figures &reading) const
    {
        std::printf("%s (%lld entries transferred)\n", title, qlonglong(transferred));
        std::printf(
            "  until the merge returns:   %5.2f s; to rsync --checksum --dry-run (%5.2f s) %.2fx (goal <= 0.70x)\n",
            returned.wall, rsyncDryRun.wall, returned.wall / rsyncDryRun.wall);
        std::printf("  until the tree is gone:    %5.2f s; to rsync --checksum --dry-run %.2fx (goal <= 1.50x)\n",
                    merge.wall, merge.wall / rsyncDryRun.wall);
        std::printf(
            "  CompareAndMerge: %5.2f s, processor %5.2f s; to reading %.2fx, processor %.2fx (goal <= 1.30x)\n",
            merge.wall, merge.processor, merge.wall / reading.wall, merge.processor / reading.processor);
        std::printf("  rsync:           %5.2f s, processor %5.2f s; CompareAndMerge to rsync %.2fx, processor %.2fx "
                    "(goal <= 1.00x)\n",
                    rsync.wall, rsync.processor, merge.wall / rsync.wall, merge.processor / rsync.processor);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? QByteArray(argv[1]).toInt() : 20000;
    const int rounds = argc > 2 ? QByteArray(argv[2]).toInt() : kDefaultRounds;
    if (QStandardPaths::findExecutable(QStringLiteral("rsync")).isEmpty())
        qFatal("rsync is missing (apt-get install rsync)");
    const QString pristine = kBenchDir + QStringLiteral("/pristine-%1").arg(files);
    EnsurePristineTrees(pristine, files);
    // A work folder of its own, so that runs side by side keep out of each other's way.
    const QString work = kBenchDir + QStringLiteral("/work-%1").arg(QCoreApplication::applicationPid());

    Figures reading;
    qint64 bytes = 0;
    Contest contests[] = {
        {"normal mode (moves, temporary tree removed) against rsync --remove-source-files and rm -rf",
         {pristine, work, false},
         false,
         {},
         {},
         {},
         {}},
        {"normal mode with backups against rsync --backup", {pristine, work, false}, true, {}, {}, {}, {}},
        {"alternative-folder mode (copies) against rsync", {pristine, work, true}, false, {}, {}, {}, {}},
    };
    for (int round = 0; round < rounds; ++round) {
        reading.Measure(
            [&] { ReadTree(pristine); },
            [&] { bytes = ReadTree(pristine + QStringLiteral("/out")) + ReadTree(pristine + QStringLiteral("/new")); });
        for (Contest &contest : contests)
            contest.RunRound();
    }
    RemoveTree(NativePath(work));

    std::printf("%d files in the fresh tree (5%% changed, 5%% new), both trees %.0f MB, in the page cache; "
                "best of %d rounds\n",
                files, double(bytes) / 1e6, rounds);
    std::printf("reading both trees once: %.2f s, processor %.2f s\n", reading.wall, reading.processor);
    for (const Contest &contest : contests)
        contest.Print(reading);
    return 0;
}
