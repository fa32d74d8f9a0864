// Kills a running merge at random moments and checks that the output folder never holds a
// half-written or lost file: every target holds its whole old or its whole new content, and
// every backup the whole old one. The merge runs in a child: this executable started again
// with --merge-child. The kill points come from a seed that the test prints and names in any
// failure; ZELQ_KILL_SEED=<number> replays its points.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <filesystem>
#include <optional>

#include "core/base/folder_ownership.h"
#include "core/base/worker_thread.h"
#include "core/merge/background_removal.h"
#include "core/merge/brx_files.h"
#include "core/merge/file_transfer.h"
#include "core/merge/leftover_folders.h"
#include "core/merge/temporary_names.h"
#include "merge_fixtures.h"

using namespace zelq;
using namespace merge_fixtures;

namespace {

constexpr int kFiles = 2000;
constexpr int kKillsPerMode = 10;
const char kChildFlag[] = "--merge-child";

enum Version { Older, Old, New, VersionCount };

QString RelativePath(int i) { return QStringLiteral("/res/d%1/f%2.bin").arg(i / 100, 2, 10, QChar(u'0')).arg(i); }

bool HadOlderBackup(int i) { return i % 3 == 0; }

// Renames and links behave alike on every local file system, and one in memory makes and
// removes the tens of thousands of files of this test quickly, also where the disk is slow
// to free blocks.
QString ScratchFolderTemplate()
{
    const QString memory = QStringLiteral("/dev/shm");
    const QFileInfo info(memory);
    const QString base = info.isDir() && info.isWritable() ? memory : QDir::tempPath();
    return base + QStringLiteral("/tst_compare_and_merge_kill-XXXXXX");
}

// Every version of every file. Half of the new files keep their old size, so that their
// checksums decide.
struct Contents {
    Contents()
    {
        for (int i = 0; i < kFiles; ++i) {
            const int oldSize = 200 + (i * 37) % 1000;
            for (int version = 0; version < VersionCount; ++version) {
                QByteArray bytes(version == New && i % 2 ? oldSize + 1 + i % 7 : oldSize, '\0');
                QRandomGenerator(quint32(i * VersionCount + version))
                    .fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
                bytes[0] = char(version);
                of[version].append(bytes);
            }
        }
    }
    QList<QByteArray> of[VersionCount];
};

MergeRequest RequestFor(const QString &source, const QString &destination, bool copy)
{
    MergeRequest request;
    request.sourceRoot = source;
    request.destinationRoot = destination;
    request.copyInsteadOfMove = copy;
    request.removeSourceTree = !copy;
    request.keepBackups = true;
    return request;
}

int RunMergeChild(const QStringList &arguments)
{
    SilentProgress quiet;
    std::fputs("merging\n", stdout);
    std::fflush(stdout);
    CompareAndMerge(RequestFor(arguments.value(0), arguments.value(1), arguments.value(2) == u"copy"), quiet);
    return 0;
}

// A second name in `to` for every file below `from`: a fresh copy of a tree in no time. The
// merge only ever renames and links files, never writes into one, so the originals stay.
void LinkTree(const QString &from, const QString &to)
{
    namespace fs = std::filesystem;
    const fs::path source(from.toStdU16String());
    const fs::path target(to.toStdU16String());
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(source)) {
        const fs::path copy = target / entry.path().lexically_relative(source);
        if (entry.is_directory())
            fs::create_directories(copy);
        else
            fs::create_hard_link(entry.path(), copy);
    }
}

// The output folder and the source tree of one merge, in normal or alternative-folder mode.
struct Scene {
    Scene(const QString &root, bool copy)
        : destination(root + QStringLiteral("/out")),
          source(copy ? root + QStringLiteral("/alt") : destination + QStringLiteral("/tmp")), copy(copy)
    {
    }

    // A moved tree is the program's temporary folder, marked as its own: a killed removal of it
    // is finished by the next start.
    void Fill(const Contents &contents) const
    {
        QDir().mkpath(source);
        if (!copy)
            FolderLock::MarkAsOwn(NativePath(source));
        for (int i = 0; i < kFiles; ++i) {
            WriteFile(destination + RelativePath(i), contents.of[Old][i]);
            if (HadOlderBackup(i))
                WriteFile(destination + RelativePath(i) + QStringLiteral(".bak"), contents.of[Older][i]);
            WriteFile(source + RelativePath(i), contents.of[New][i]);
        }
    }

    QStringList ChildArguments() const
    {
        return {QString::fromLatin1(kChildFlag), source, destination,
                copy ? QStringLiteral("copy") : QStringLiteral("move")};
    }

    // Whether every file holds its new content, every backup the old one, and a moved tree is gone.
    bool IsComplete(const Contents &contents) const
    {
        for (int i = 0; i < kFiles; ++i) {
            const QString target = destination + RelativePath(i);
            if (ReadFile(target) != contents.of[New][i]
                || ReadFile(target + QStringLiteral(".bak")) != contents.of[Old][i])
                return false;
        }
        return copy || !QFileInfo::exists(source);
    }

    // Empty when file i is in a state that some moment of the merge leaves.
    QString StateFault(int i, const Contents &contents) const
    {
        const QString target = destination + RelativePath(i);
        const QByteArray now = ReadFile(target);
        const bool isNew = now == contents.of[New][i];
        if (!isNew && now != contents.of[Old][i])
            return QStringLiteral("target holds neither its old nor its new content: ") + target;
        const QString backup = target + QStringLiteral(".bak");
        const QByteArray saved = ReadFile(backup);
        const bool backupIsOld = saved == contents.of[Old][i];
        if (isNew && !backupIsOld)
            return QStringLiteral("new target without its old content in the backup: ") + backup;
        const bool backupUntouched = HadOlderBackup(i) ? saved == contents.of[Older][i] : !QFileInfo::exists(backup);
        if (!backupIsOld && !backupUntouched)
            return QStringLiteral("backup damaged: ") + backup;
        if (!copy && QFileInfo::exists(source + RelativePath(i)) == isNew)
            return QStringLiteral("moved file in both places or in neither: ") + target;
        return {};
    }

    QString destination;
    QString source;
    bool copy;
};

} // namespace

class TestCompareAndMergeKill : public QObject {
    Q_OBJECT

    Contents contents_;
    QTemporaryDir pristine_{ScratchFolderTemplate()};
    // How long an uninterrupted merge runs, per mode, so that kills fall inside it.
    qint64 mergeNanoseconds_[2] = {0, 0};
    quint32 seed_ = KillSeed();
    QRandomGenerator killPoints_{seed_};

    static quint32 KillSeed()
    {
        bool given = false;
        const quint32 seed = qEnvironmentVariable("ZELQ_KILL_SEED").toUInt(&given);
        return given ? seed : QRandomGenerator::system()->generate();
    }

    static QString PristineRoot(const QTemporaryDir &dir, bool copy)
    {
        return dir.filePath(copy ? QStringLiteral("copy") : QStringLiteral("move"));
    }

    static bool StartChild(QProcess &child, const Scene &scene)
    {
        child.start(QCoreApplication::applicationFilePath(), scene.ChildArguments());
        // A program's start under Wine on a busy machine can take many seconds.
        return child.waitForStarted() && child.waitForReadyRead(60000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        qInfo("Kill points from seed %u (ZELQ_KILL_SEED=%u replays them)", seed_, seed_);
        for (const bool copy : {false, true}) {
            Scene(PristineRoot(pristine_, copy), copy).Fill(contents_);
            QTemporaryDir root(ScratchFolderTemplate());
            LinkTree(PristineRoot(pristine_, copy), root.path());
            const Scene scene(root.path(), copy);
            QProcess child;
            QVERIFY(StartChild(child, scene));
            QElapsedTimer timer;
            timer.start();
            QVERIFY(child.waitForFinished(60000));
            mergeNanoseconds_[copy] = timer.nsecsElapsed();
            QVERIFY(scene.IsComplete(contents_));
        }
    }

    void killedMergeLosesNothing_data()
    {
        QTest::addColumn<bool>("copy");
        QTest::newRow("move") << false;
        QTest::newRow("copy") << true;
    }

    // Each child merge goes on from where the one before it was killed; a scene whose merge
    // has run to its end is checked and laid anew.
    void killedMergeLosesNothing()
    {
        QFETCH(bool, copy);
        std::optional<QTemporaryDir> root;
        std::optional<Scene> scene;
        for (int kills = 0; kills < kKillsPerMode;) {
            if (!scene) {
                root.emplace(ScratchFolderTemplate());
                LinkTree(PristineRoot(pristine_, copy), root->path());
                scene.emplace(root->path(), copy);
            }
            const auto killAfterUs = quint64(killPoints_.bounded(double(mergeNanoseconds_[copy]))) / 1000;
            QProcess child;
            QVERIFY(StartChild(child, *scene));
            QThread::usleep(killAfterUs);
            child.kill();
            QVERIFY(child.waitForFinished(10000));
            if (child.exitStatus() == QProcess::NormalExit) {
                QVERIFY(scene->IsComplete(contents_));
                scene.reset();
                continue;
            }
            ++kills;
            for (int i = 0; i < kFiles; ++i) {
                const QString fault = scene->StateFault(i, contents_);
                QVERIFY2(
                    fault.isEmpty(),
                    qPrintable(fault + QStringLiteral(" (killed after %1 us; seed %2)").arg(killAfterUs).arg(seed_)));
            }
        }
        // Merging again completes what the killed merges began.
        SilentProgress quiet;
        CompareAndMerge(RequestFor(scene->source, scene->destination, copy), quiet);
        QVERIFY(scene->IsComplete(contents_));
        // The next start finishes the removals of temporary trees that killed merges began.
        RemoveLeftoverTemporaryFolders(scene->destination);
        WaitForBackgroundRemovals();
        // What the killed merges had prepared and not yet put in place is gone with it.
        QDirIterator it(scene->destination, {QStringLiteral(".~zelq*")}, QDir::AllEntries | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        QVERIFY2(!it.hasNext(), qPrintable(it.hasNext() ? it.next() : QString()));
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], kChildFlag) == 0) {
        QStringList arguments;
        for (int i = 2; i < argc; ++i)
            arguments.append(QString::fromLocal8Bit(argv[i]));
        return RunMergeChild(arguments);
    }
    QCoreApplication app(argc, argv);
    TestCompareAndMergeKill test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_compare_and_merge_kill.moc"
