// Faults injected into the comparison that ends an unpack, run by the real unpack job with the
// real reference unpacker: new files that can't be put in place, a full output volume, a second
// running copy of the program and the clean-up at its start, and package files named like the
// program's temporary ones. Each ends in a clear message; nothing new and nothing of the user's
// is lost. Other copies of the program are this executable started again with a flag.

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

#include "core/base/system_error.h"
#include "core/jobs/unpack_job.h"
#include "core/merge/background_removal.h"
#include "core/merge/leftover_folders.h"
#include "core/merge/temporary_names.h"
#include "core/text/interface_texts.h"
#include "file_bytes.h"
#include "find_control.h"
#include "gui/brx_detail.h"
#include "gui/merge_result_view.h"
#include "platform/process_runner.h"
#include "symbolic_link.h"
#include "test_doubles.h"
#include "window_doubles.h"

#ifdef Q_OS_LINUX
#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace zelq;
using namespace zelq::test;

namespace {

// Another copy of the program at its start: the clean-up of the output folder.
const char kCleanUpFlag[] = "--start-up-clean-up";
// Another copy of the program in the middle of an unpack with comparison: it has made its
// temporary folder, says where, and waits to be ended.
const char kHoldFlag[] = "--hold-temporary-folder";

constexpr int kEnglish = 1;

QString BinDir() { return qEnvironmentVariable("ZELQ_BIN_DIR"); }

QString Unpacker()
{
#ifdef Q_OS_WIN
    return BinDir() + u"/zelqunpack.exe"_qs;
#else
    return BinDir() + u"/zelqunpack"_qs;
#endif
}

// Every file below `folder` with its content, "/res/gui/a.png = new a", sorted; links are not
// followed.
QStringList Files(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.append(path.mid(folder.size()) + u" = "_qs + QString::fromUtf8(ReadFile(path)));
    }
    files.sort();
    return files;
}

// The names directly in `folder`, hidden ones too.
QStringList Names(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QString Native(const QString &path) { return QDir::toNativeSeparators(path); }

// The message of a merge whose transfers failed with the C library's `errors` on `paths` below
// `out`, whose entries are kept in `kept`. The system's text for each error is the C library's
// where that is what the system gives.
QString FailureMessage(const QList<int> &errors, const QStringList &paths, const QString &out, const QString &kept)
{
    QStringList failures;
    for (int i = 0; i < errors.size(); ++i)
        failures.append(SystemErrorText(errors[i]) + u' ' + Native(out + paths[i]));
    return failures.join(u'\n') + u"\n\n"_qs + sFilesKeptIn.arg(kept);
}

// A message as far as it can be foretold: on Windows the system's texts are its own words, not
// the C library's, so there only the paths each line names are compared, whichever separators
// they are written with.
QString Comparable(const QString &message, const QString &out)
{
#ifdef Q_OS_WIN
    QStringList lines = Native(message).split(u'\n');
    for (QString &line : lines)
        line = line.mid(qMax(0, line.indexOf(Native(out))));
    return lines.join(u'\n');
#else
    Q_UNUSED(out);
    return message;
#endif
}

// Where the unpack job shows things, as the main window shows them: messages through the
// program's prompts, the merge's result in a real new files window.
class ShowingWindow final : public UnpackWindow {
public:
    ShowingWindow() : details(&owner) {}

    void ShowMessage(const QString &text) override { Prompts().ShowMessage(&owner, text); }
    void EnterBusy() override {}
    void LeaveBusy() override {}
    void ComparisonBegins() override {}
    void ShowMergeResult(const MergeResult &result) override
    {
        merges.append(result);
        zelq::ShowMergeResult(&owner, &details, result);
    }

    QStringList Listed()
    {
        QStringList entries;
        const auto *list = FindControl<QListWidget>(details, u"LB_Details"_qs);
        for (int row = 0; row < list->count(); ++row)
            entries.append(list->item(row)->text());
        return entries;
    }

    QWidget owner;
    TF_Details details;
    QList<MergeResult> merges;
};

// One unpack with comparison of a package made of `files` (paths below res/, and contents)
// into the output folder `out` of a fresh folder, by the real unpack job and unpacker.
struct Scene {
    explicit Scene(const std::map<QString, QByteArray> &files, const QString &outputFolder = {})
    {
        inputs.unpackerExe = Unpacker();
        inputs.packDir = root.filePath(u"packages"_qs);
        inputs.unpackDir = outputFolder.isEmpty() ? root.filePath(u"out"_qs) : outputFolder;
        inputs.entries = QStringList{u"res\\*.*"_qs};
        inputs.checkCrc = true;
        const QString tree = root.filePath(u"tree"_qs);
        for (const auto &[path, content] : files)
            packed = packed && WriteFile(tree + u'/' + path, content);
        QDir().mkpath(inputs.packDir);
        packed =
            packed
            && QProcess::execute(BinDir() + u"/zelqpack"_qs, {u"pack"_qs, tree, inputs.packDir + u"/game.pkg"_qs}) == 0;
    }

    QString Out(const QString &relative = {}) const { return inputs.unpackDir + relative; }
    QString Outside() const { return root.filePath(u"outside"_qs); }

    UnpackJob Job() { return UnpackJob(inputs, runner, fileManager, window, progress); }

    QTemporaryDir root;
    bool packed = true;
    UnpackInputs inputs;
    ProcessRunner runner;
    RecordingFileManager fileManager;
    ShowingWindow window;
    SilentProgress progress;
    RecordingPrompts prompts;
};

// Another copy of this program, at the stage that its flag names, on the output folder `out`.
class OtherCopy {
public:
    OtherCopy(const char *flag, const QString &out)
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(flag), out});
    }

    ~OtherCopy()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    // The temporary folder that a holding copy has made.
    QString HeldFolder()
    {
        while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
        }
        return QString::fromUtf8(process_.readLine()).trimmed();
    }

    bool EndedWell()
    {
        return process_.waitForFinished(60000) && process_.exitStatus() == QProcess::NormalExit
               && process_.exitCode() == 0;
    }

    // Ends it as a crash or the task manager would: nothing of it runs afterwards.
    bool Kill()
    {
        process_.kill();
        return process_.waitForFinished(10000);
    }

private:
    QProcess process_;
};

int RunOtherCopy(const char *flag, const QString &out)
{
    if (std::strcmp(flag, kCleanUpFlag) == 0) {
        RemoveLeftoverTemporaryFolders(out);
        WaitForBackgroundRemovals();
        return 0;
    }
    const Result<QString> made = CreateTemporaryOutputFolder(out);
    if (!made.Ok() || !WriteFile(made.Value() + u"/res/held.txt"_qs, "unpacked by the other copy"))
        return 1;
    std::printf("%s\n", made.Value().toUtf8().constData());
    std::fflush(stdout);
    // Until it is killed.
    for (;;)
        QThread::sleep(1);
}

// A small volume for the merge to fill. Where the system lets this process mount a file system
// (in a mount namespace of its own, made before any thread starts, so that every thread and
// child sees it), a real one that runs out of space; elsewhere only a limit on the size of the
// files this process writes can stand for it.
struct SmallVolume {
    static constexpr qint64 kBytes = 256 * 1024;

    QString folder;     // empty: no file system of its own
    QString skipReason; // why no fault can be injected at all
};

SmallVolume smallVolume;

#ifdef Q_OS_LINUX
void MountSmallVolume()
{
    char name[] = "/tmp/tst_merge_faults-volume-XXXXXX";
    if (!::mkdtemp(name))
        return;
    const QByteArray options = "size=" + QByteArray::number(SmallVolume::kBytes);
    if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
        && ::mount("tst_merge_faults", name, "tmpfs", 0, options.constData()) == 0) {
        smallVolume.folder = QString::fromLocal8Bit(name);
        return;
    }
    ::rmdir(name);
}

void UnmountSmallVolume()
{
    if (smallVolume.folder.isEmpty())
        return;
    const QByteArray name = smallVolume.folder.toLocal8Bit();
    ::umount2(name.constData(), MNT_DETACH);
    ::rmdir(name.constData());
}

// Limits the size of the files this process writes while it lives, as a full volume would stop
// them; a file that grows past the limit fails to be written ("File too large").
class FileSizeLimit {
public:
    FileSizeLimit()
    {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        // The system would end the process instead of failing the write.
        signalBefore_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before_;
        limit.rlim_cur = SmallVolume::kBytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, signalBefore_);
    }

private:
    rlimit before_{};
    void (*signalBefore_)(int) = nullptr;
};
#else
void MountSmallVolume()
{
    smallVolume.skipReason = u"no volume of a limited size and no limit on the size of files a process writes can be "
                             u"had here without the rights of an administrator"_qs;
}

void UnmountSmallVolume() {}
#endif

} // namespace

class TestMergeFaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(Unpacker()).isExecutable(), qPrintable(Unpacker()));
        ApplyProgramTexts(kEnglish);
    }

    // A new file that can't be put in place is listed all the same, and stays where the
    // message says: the temporary folder is kept, as a visible folder in the output folder that
    // no clean-up removes. What could be put in place is, and the output keeps all it had.
    void newFilesThatCantBePutInPlaceAreKept_data()
    {
        // The failures the message lists: the system's error and the path below the output folder.
        QTest::addColumn<QString>("blocker");
        QTest::addColumn<QList<int>>("errors");
        QTest::addColumn<QStringList>("paths");
        // The file's folder can't be made, and the folder itself can't take the file's place.
        QTest::newRow("a file where a folder is needed") << u"file in the way"_qs << QList<int>{ENOTDIR, EEXIST}
                                                         << QStringList{u"/res/gui/icons"_qs, u"/res/gui/icons"_qs};
        QTest::newRow("a .bak name taken by a folder")
            << u"folder at backup"_qs << QList<int>{EISDIR} << QStringList{u"/res/gui/icons/a.png.bak"_qs};
        QTest::newRow("an output subfolder that is a link")
            << u"link on the way"_qs << QList<int>{ELOOP} << QStringList{u"/res/gui/icons"_qs};
    }

    void newFilesThatCantBePutInPlaceAreKept()
    {
        QFETCH(QString, blocker);
        QFETCH(QList<int>, errors);
        QFETCH(QStringList, paths);
        Scene scene({{u"gui/icons/a.png"_qs, "new a"}, {u"gui/fine.png"_qs, "fine"}});
        QVERIFY(scene.packed);
        scene.inputs.keepBackups = true;
        QVERIFY(WriteFile(scene.Outside() + u"/kept.txt"_qs, "outside"));
        if (blocker == u"file in the way") {
            QVERIFY(WriteFile(scene.Out(u"/res/gui/icons"_qs), "the user's file"));
        } else if (blocker == u"folder at backup") {
            QVERIFY(WriteFile(scene.Out(u"/res/gui/icons/a.png"_qs), "old a"));
            QVERIFY(WriteFile(scene.Out(u"/res/gui/icons/a.png.bak/mine.txt"_qs), "the user's folder"));
        } else {
            QVERIFY(QDir().mkpath(scene.Out(u"/res/gui"_qs)));
            PLANT_LINK(scene.Outside(), scene.Out(u"/res/gui/icons"_qs));
        }
        const QStringList outputBefore = Files(scene.Out());
        const QStringList outsideBefore = Files(scene.Outside());

        QCOMPARE(scene.Job().Run(), UnpackEnd::Finished);
        QCOMPARE(scene.window.merges.size(), 1);
        const QString kept = scene.window.merges[0].keptFolder;
        QCOMPARE(scene.prompts.messages.size(), 1);
        QCOMPARE(Comparable(scene.prompts.messages[0], scene.Out()),
                 Comparable(FailureMessage(errors, paths, scene.Out(), kept), scene.Out()));
        // Listed, the one in place and the one kept.
        QVERIFY2(scene.window.Listed().contains(Native(u"/res/gui/icons/a.png"_qs)),
                 qPrintable(scene.window.Listed().join(u", ")));
        QVERIFY(scene.window.Listed().contains(Native(u"/res/gui/fine.png"_qs)));
        QCOMPARE(ReadFile(scene.Out(u"/res/gui/fine.png"_qs)), QByteArray("fine"));
        // The kept folder: visible, in the output folder, with just what could not be put in place.
        QCOMPARE(QFileInfo(kept).dir(), QDir(scene.Out()));
        QVERIFY2(QFileInfo(kept).fileName().startsWith(sKeptFolderName + u' '), qPrintable(kept));
        QCOMPARE(Files(kept), QStringList{u"/res/gui/icons/a.png = new a"_qs});
        // No clean-up takes it, and nothing of the user's went.
        RemoveLeftoverTemporaryFolders(scene.Out());
        WaitForBackgroundRemovals();
        QCOMPARE(Names(scene.Out()), (QStringList{QFileInfo(kept).fileName(), u"res"_qs}));
        QStringList outputAfter = Files(scene.Out());
        outputAfter.removeAll(u"/res/gui/fine.png = fine"_qs);
        outputAfter.removeIf([&](const QString &line) { return line.startsWith(u'/' + QFileInfo(kept).fileName()); });
        QCOMPARE(outputAfter, outputBefore);
        QCOMPARE(Files(scene.Outside()), outsideBefore);
    }

    // The clean-up at a start removes what stopped runs left, and only that: a folder of the
    // user's that merely bears such a name stays, and so does the folder of a copy of the
    // program that still runs; a copy that was killed leaves a folder that goes.
    void startUpCleanUpRemovesOnlyLeftovers_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<bool>("removed");
        QTest::newRow("a user's own .~zelqtmp-x folder") << u"user tmp"_qs << false;
        QTest::newRow("a user's own .~zelqgone-x folder") << u"user gone"_qs << false;
        QTest::newRow("a copy that still runs") << u"running copy"_qs << false;
        QTest::newRow("a copy that was killed") << u"killed copy"_qs << true;
    }

    void startUpCleanUpRemovesOnlyLeftovers()
    {
        QFETCH(QString, owner);
        QFETCH(bool, removed);
        QTemporaryDir root;
        const QString out = root.filePath(u"out"_qs);
        QVERIFY(WriteFile(out + u"/res/a.txt"_qs, "the user's"));
        std::optional<OtherCopy> copy;
        QString folder;
        if (owner.startsWith(u"user")) {
            folder = out + (owner == u"user tmp" ? u"/.~zelqtmp-x"_qs : u"/.~zelqgone-x"_qs);
            QVERIFY(WriteFile(folder + u"/notes.txt"_qs, "the user's notes"));
        } else {
            copy.emplace(kHoldFlag, out);
            folder = copy->HeldFolder();
            QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
            if (owner == u"killed copy")
                QVERIFY(copy->Kill());
        }
        const QStringList before = Files(out);

        RemoveLeftoverTemporaryFolders(out);
        WaitForBackgroundRemovals();
        QCOMPARE(QFileInfo::exists(folder), !removed);
        QStringList expected = before;
        if (removed)
            expected.removeIf(
                [&](const QString &line) { return line.startsWith(u'/' + QFileInfo(folder).fileName()); });
        QCOMPARE(Files(out), expected);
    }

    // A second copy started on the same output folder while the first unpacks: its clean-up
    // leaves the first one's temporary folder alone, and the first one's merge brings every new
    // file in.
    void secondCopyLeavesTheFirstOnesWorkWhole()
    {
        std::map<QString, QByteArray> files;
        for (int i = 0; i < 40; ++i)
            files[QStringLiteral("gui/f%1.png").arg(i)] = QByteArray::number(i);
        Scene scene(files);
        QVERIFY(scene.packed);
        UnpackJob job = scene.Job();
        QVERIFY(job.PrepareOutput().Ok());
        QCOMPARE(job.RunUnpacker(), WaitEnd::ChildEnded);

        OtherCopy second(kCleanUpFlag, scene.Out());
        QVERIFY(second.EndedWell());
        scene.window.ShowMergeResult(job.Compare());
        WaitForBackgroundRemovals();
        QCOMPARE(scene.prompts.messages, QStringList());
        QCOMPARE(scene.window.Listed().size(), int(files.size()));
        QStringList expected;
        for (const auto &[path, content] : files)
            expected.append(u"/res/"_qs + path + u" = "_qs + QString::fromUtf8(content));
        expected.sort();
        QCOMPARE(Files(scene.Out()), expected);
        QCOMPARE(Names(scene.Out()), QStringList{u"res"_qs});
    }

    // The volume fills while the merge copies a file: the message names the file it failed to
    // write, with the system's own words, and says where the new file still is; the output keeps
    // its old file whole and holds nothing half-written.
    void fullVolumeDuringTheMergeNamesTheTarget()
    {
        if (!smallVolume.skipReason.isEmpty())
            QSKIP(qPrintable(smallVolume.skipReason));
        const bool ownVolume = !smallVolume.folder.isEmpty();
        qInfo("The output volume: %s",
              ownVolume ? "a file system of its own, of 256 KiB" : "no file over 256 KiB (RLIMIT_FSIZE)");
        QTemporaryDir outFolder(ownVolume ? smallVolume.folder + u"/out-XXXXXX"_qs : QString());
        Scene scene({{u"gui/small.png"_qs, "small"}}, outFolder.path());
        QVERIFY(scene.packed);
        scene.inputs.alternativeFolder = true;
        scene.inputs.compDir = scene.root.filePath(u"alternative"_qs);
        const QByteArray big(4 * SmallVolume::kBytes, 'n');
        QVERIFY(WriteFile(scene.inputs.compDir + u"/res/gui/big.bin"_qs, big));
        QVERIFY(WriteFile(scene.inputs.compDir + u"/res/gui/note.txt"_qs, "a note"));
        QVERIFY(WriteFile(scene.Out(u"/res/gui/big.bin"_qs), "old big"));
        UnpackJob job = scene.Job();
        QVERIFY(job.PrepareOutput().Ok());
        QCOMPARE(job.RunUnpacker(), WaitEnd::ChildEnded);

        MergeResult result;
        {
#ifdef Q_OS_LINUX
            std::optional<FileSizeLimit> limit;
            if (!ownVolume)
                limit.emplace();
#endif
            result = job.Compare();
        }
        scene.window.ShowMergeResult(result);
        QCOMPARE(scene.prompts.messages.size(), 1);
        QCOMPARE(scene.prompts.messages[0], FailureMessage({ownVolume ? ENOSPC : EFBIG}, {u"/res/gui/big.bin"_qs},
                                                           scene.Out(), Native(scene.inputs.compDir)));
        QVERIFY(scene.window.Listed().contains(Native(u"/res/gui/big.bin"_qs)));
        QCOMPARE(ReadFile(scene.Out(u"/res/gui/big.bin"_qs)), QByteArray("old big"));
        QCOMPARE(ReadFile(scene.inputs.compDir + u"/res/gui/big.bin"_qs), big);
        QCOMPARE(ReadFile(scene.Out(u"/res/gui/note.txt"_qs)), QByteArray("a note"));
        QCOMPARE(Names(scene.Out(u"/res/gui"_qs)), (QStringList{u"big.bin"_qs, u"note.txt"_qs, u"small.png"_qs}));
    }

    // A package's own files and folders whose names begin as the program's temporary ones do
    // arrive: the program knows its folders by their markers, not by their names.
    void packageFilesNamedLikeTemporaryOnesArrive()
    {
        Scene scene({{u"gui/.~zelqsomething"_qs, "a package's file"},
                     {u"gui/.~zelqtmp-pkg/inner.txt"_qs, "in a package's folder"},
                     {u"gui/a.png"_qs, "a"}});
        QVERIFY(scene.packed);

        QCOMPARE(scene.Job().Run(), UnpackEnd::Finished);
        WaitForBackgroundRemovals();
        QCOMPARE(scene.prompts.messages, QStringList());
        QStringList listed = scene.window.Listed();
        listed.sort();
        QCOMPARE(listed, (QStringList{Native(u"/res/gui/.~zelqsomething"_qs),
                                      Native(u"/res/gui/.~zelqtmp-pkg/inner.txt"_qs), Native(u"/res/gui/a.png"_qs)}));
        QCOMPARE(Files(scene.Out()), (QStringList{u"/res/gui/.~zelqsomething = a package's file"_qs,
                                                  u"/res/gui/.~zelqtmp-pkg/inner.txt = in a package's folder"_qs,
                                                  u"/res/gui/a.png = a"_qs}));
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && (std::strcmp(argv[1], kCleanUpFlag) == 0 || std::strcmp(argv[1], kHoldFlag) == 0)) {
        QCoreApplication app(argc, argv);
        return RunOtherCopy(argv[1], QString::fromLocal8Bit(argv[2]));
    }
    MountSmallVolume();
    QApplication app(argc, argv);
    TestMergeFaults test;
    const int failed = QTest::qExec(&test, argc, argv);
    UnmountSmallVolume();
    return failed;
}

#include "tst_merge_faults.moc"
