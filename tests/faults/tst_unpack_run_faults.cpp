#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "core/merge/background_removal.h"
#include "core/text/interface_texts.h"
#include "gui/brx_detail.h"
#include "gui/brx_settings.h"
#include "main_window_fixture.h"

#ifdef Q_OS_UNIX
#include <csignal>
#include <unistd.h>
#endif

using namespace zelq;
using namespace zelq::test;

namespace {

using Files = QMap<QString, QByteArray>; // path below the root, with "/", and content

// Bytes that no compression shrinks, so that their size on disk is their size.
QByteArray NoiseBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(size);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

Files FilesBelow(const QString &root)
{
    Files files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(root).relativeFilePath(path), ProgramFolder::ReadFile(path));
    }
    return files;
}

bool WriteFiles(const QString &root, const Files &files)
{
    bool written = true;
    for (const auto &[path, content] : files.asKeyValueRange()) {
        written = QDir().mkpath(QFileInfo(root + u'/' + path).path()) && written;
        QFile file(root + u'/' + path);
        written = file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && written;
    }
    return written;
}

#ifdef Q_OS_UNIX
Files Joined(Files files, const Files &more)
{
    files.insert(more);
    return files;
}

// The process id written into `file`; 0 while there is none.
qint64 ProcessIdIn(const QString &file) { return ProgramFolder::ReadFile(file).trimmed().toLongLong(); }

// Whether the process runs: there, and not a zombie waiting for its parent.
bool Alive(qint64 processId)
{
    const QByteArray stat = ProgramFolder::ReadFile(u"/proc/%1/stat"_qs.arg(processId));
    return !stat.isEmpty() && stat.at(stat.lastIndexOf(')') + 2) != 'Z';
}
#endif

} // namespace

// Faults injected into the unpacker's runs of the real program, with the real reference
// unpacker on packages made by the real packer: a full output volume, a read-only output
// folder, a damaged entry, an unpacker killed in the middle of its run, a listing that hangs.
// Each ends in a message that names what failed, and nothing of the user's is lost. The faults
// that need a shell script in the unpacker's place are injected where there is a shell.
class TestUnpackRunFaults : public QObject, public MainWindowFixture {
    Q_OBJECT

    QString binDir_ = qEnvironmentVariable("ZELQ_BIN_DIR");
    std::unique_ptr<QTemporaryDir> marks_; // where the stand-ins leave their process ids

    QString Program(const QString &name) const
    {
#ifdef Q_OS_WIN
        return binDir_ + u'/' + name + u".exe"_qs;
#else
        return binDir_ + u'/' + name;
#endif
    }
    QString Packages() const { return folder->File(u"res_packages"_qs); }
    QString Output() const { return folder->File(u"out"_qs); }
    QString Mark(const QString &name) const { return marks_->filePath(name); }

    // Packs `files` (paths below res/) into the package game.pkg with the project's packer.
    bool Pack(const Files &files) const
    {
        QTemporaryDir tree;
        if (!WriteFiles(tree.path(), files))
            return false;
        QProcess packer;
        packer.start(Program(u"zelqpack"_qs), {u"pack"_qs, tree.path(), Packages() + u"/game.pkg"_qs});
        return packer.waitForFinished() && packer.exitStatus() == QProcess::NormalExit && packer.exitCode() == 0;
    }

    // Spoils the stored data of the entry `path` (below res/) of game.pkg.
    bool Damage(const QString &path) const
    {
        QFile package(Packages() + u"/game.pkg"_qs);
        if (!package.open(QIODevice::ReadWrite))
            return false;
        QByteArray bytes = package.readAll();
        // The local header: its name's length at 26, the extra field's at 28, the name at 30.
        const qsizetype name = bytes.indexOf(u"res/"_qs.append(path).toUtf8());
        if (name < 30)
            return false;
        const auto field = [&](qsizetype at) { return int(uchar(bytes[at])) | int(uchar(bytes[at + 1])) << 8; };
        const qsizetype data = name + field(name - 4) + field(name - 2);
        for (qsizetype at = data + 8; at < data + 24; ++at)
            bytes[at] = char(~bytes[at]);
        return package.seek(0) && package.write(bytes) == bytes.size();
    }

    bool InstallRealUnpacker() const
    {
#ifdef Q_OS_WIN
        // The copied unpacker finds its DLLs in the build's program folder.
        qputenv("PATH", (QDir::toNativeSeparators(binDir_) + u';' + qEnvironmentVariable("PATH")).toLocal8Bit());
#endif
        return QFile::copy(Program(u"zelqunpack"_qs), folder->Unpacker());
    }

    // A shell script in the unpacker's place; REAL in `body` stands for the real unpacker.
    void InstallStandIn(QString body) const
    {
        body.replace(u"REAL"_qs, u'"' + Program(u"zelqunpack"_qs) + u'"');
        ProgramFolder::WriteFile(folder->Unpacker(), "#!/bin/sh\n" + body.toUtf8());
        QFile::setPermissions(folder->Unpacker(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                      | QFile::ReadOther | QFile::ExeOther);
    }

    TF_Main &StartUnpacking(bool comparison)
    {
        TF_Main &main = Start();
        FindControl<QCheckBox>(*main.F_Settings, u"Chb_CheckCRC"_qs)->setChecked(comparison);
        FindControl<QCheckBox>(*main.F_Settings, u"Chb_BackupFiles"_qs)->setChecked(comparison);
        prompts->messages.clear();
        UnpackDir = Output();
        return main;
    }

    void Unpack(const QStringList &entries)
    {
        SetEntries(entries);
        QTest::mouseClick(FindControl<QPushButton>(*window, u"Btn_Unpack"_qs), Qt::LeftButton);
        WaitForBackgroundRemovals();
    }

    // The new files window's entries, as paths below the output folder.
    QStringList NewFilesListed() const
    {
        const QListWidget *list = FindControl<QListWidget>(*window->F_Details, u"LB_Details"_qs);
        QStringList listed;
        for (int row = 0; row < list->count(); ++row)
            listed.append(QDir::fromNativeSeparators(list->item(row)->text()).mid(1));
        listed.sort();
        return listed;
    }

    // The message that names the failed runs: its heading, one line per failed run matching
    // the patterns given, and with the comparison on, that the unpack is incomplete.
    void CheckFailedRunsMessage(const QString &message, int runs, const QStringList &failedRunPatterns, bool comparison)
    {
        QStringList lines = message.split(u'\n');
        QCOMPARE(lines.takeFirst(), sRunsFailed.arg(failedRunPatterns.size()).arg(runs));
        if (comparison)
            QCOMPARE(lines.takeLast(), sUnpackIncomplete);
        QCOMPARE(lines.size(), failedRunPatterns.size());
        for (int i = 0; i < lines.size(); ++i)
            QVERIFY2(QRegularExpression(u'^' + failedRunPatterns[i] + u'$').match(lines[i]).hasMatch(),
                     qPrintable(lines[i]));
    }

    // An output folder from an earlier unpack of `files`, its contents given as "old".
    static Files Earlier(const QStringList &files)
    {
        Files earlier;
        for (const QString &file : files)
            earlier.insert(u"res/"_qs + file, "old " + file.toUtf8());
        return earlier;
    }

private Q_SLOTS:
    void init()
    {
        SetUp(false, false);
        marks_ = std::make_unique<QTemporaryDir>();
        // The stand-ins may run as another user, who must reach the program folder.
        QFile::setPermissions(folder->Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                                  | QFile::ExeOther);
    }
    void cleanup()
    {
        QFile::setPermissions(Output(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        TearDown();
    }

    // The volume fills during the runs: the unpacker can't write files past a size. The small
    // files arrive, the large ones fail and keep what was there before.
    void fullOutputVolume_data()
    {
        QTest::addColumn<bool>("comparison");
        QTest::newRow("comparison off") << false;
        QTest::newRow("comparison on") << true;
    }
    void fullOutputVolume()
    {
#ifndef Q_OS_UNIX
        QSKIP("Windows has no file size limit for one process, and a small volume needs rights a test lacks");
#else
        QFETCH(bool, comparison);
        const Files small{{u"small/a.txt"_qs, "new a"}, {u"small/b.txt"_qs, "new b"}};
        const Files large{{u"large/c.bin"_qs, NoiseBytes(200000)}, {u"large/d.bin"_qs, NoiseBytes(300000)}};
        QVERIFY(Pack(Joined(small, large)));
        const Files earlier = Earlier({u"small/a.txt"_qs, u"large/c.bin"_qs, u"large/d.bin"_qs});
        if (comparison)
            QVERIFY(WriteFiles(Output(), earlier));
        // No file of the unpacker's grows past 128 blocks (64 KiB in dash's); the write past
        // that fails as on a full volume.
        InstallStandIn(u"trap '' XFSZ\nulimit -f 128\nexec REAL \"$@\"\n"_qs);
        StartUnpacking(comparison);

        Unpack({u"res\\large\\*.*"_qs, u"res\\small\\*.*"_qs});

        QCOMPARE(prompts->messages.size(), 1);
        CheckFailedRunsMessage(prompts->messages[0], 2,
                               {uR"(large\\\*\.\*: zelqunpack: error: .*File too large \(Exit status 1\))"_qs},
                               comparison);
        Files expected = comparison ? earlier : Files();
        for (const auto &[path, content] : small.asKeyValueRange())
            expected.insert(u"res/"_qs + path, content);
        if (comparison) {
            expected.insert(u"res/small/a.txt.bak"_qs, "old small/a.txt");
            QCOMPARE(NewFilesListed(), (QStringList{u"res/small/a.txt"_qs, u"res/small/b.txt"_qs}));
        }
        // A large file that did not arrive is in no part in place; an earlier one stays whole.
        QCOMPARE(FilesBelow(Output()), expected);
#endif
    }

    // The unpacker may not write into the output folder: nothing arrives, the user's file stays.
    void readOnlyOutputFolder()
    {
#ifndef Q_OS_UNIX
        QSKIP("a read-only folder on Windows is made by access rules, which the stand-in can't set");
#else
        QVERIFY(Pack({{u"gui/a.txt"_qs, "a"}, {u"gui/b.txt"_qs, "b"}}));
        QVERIFY(WriteFiles(Output(), {{u"notes.txt"_qs, "the user's notes"}}));
        QVERIFY(
            QFile::setPermissions(Output(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        QFile::setPermissions(Packages(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                              | QFile::ExeOther);
        if (::geteuid() == 0) {
            // Permission bits don't stop the superuser: the unpacker runs as an ordinary user.
            if (QStandardPaths::findExecutable(u"setpriv"_qs).isEmpty())
                QSKIP("running as root without setpriv: the unpacker can't be made an ordinary user");
            InstallStandIn(u"exec setpriv --reuid=65534 --regid=65534 --clear-groups REAL \"$@\"\n"_qs);
        } else {
            QVERIFY(InstallRealUnpacker());
        }
        StartUnpacking(false);

        Unpack({u"res\\gui\\*.*"_qs});

        QCOMPARE(prompts->messages.size(), 1);
        CheckFailedRunsMessage(prompts->messages[0], 1,
                               {uR"(gui\\\*\.\*: zelqunpack: error: .*Permission denied.* \(Exit status 1\))"_qs},
                               false);
        QCOMPARE(FilesBelow(Output()), (Files{{u"notes.txt"_qs, "the user's notes"}}));
#endif
    }

    // One entry's data is spoilt: the others of its run and the other runs arrive; where the
    // output held the entry before, that file stays as it was.
    void damagedEntry_data()
    {
        QTest::addColumn<bool>("comparison");
        QTest::newRow("comparison off") << false;
        QTest::newRow("comparison on") << true;
    }
    void damagedEntry()
    {
        QFETCH(bool, comparison);
        const Files packed{{u"gui/a.txt"_qs, "new a"},
                           {u"gui/bad.bin"_qs, NoiseBytes(4096)},
                           {u"gui/c.txt"_qs, "new c"},
                           {u"scripts/main.lua"_qs, "new main"}};
        QVERIFY(Pack(packed));
        QVERIFY(Damage(u"gui/bad.bin"_qs));
        const Files earlier = Earlier({u"gui/bad.bin"_qs});
        if (comparison)
            QVERIFY(WriteFiles(Output(), earlier));
        QVERIFY(InstallRealUnpacker());
        StartUnpacking(comparison);

        Unpack({u"res\\gui\\*.*"_qs, u"res\\scripts\\main.lua"_qs});

        QCOMPARE(prompts->messages.size(), 1);
        CheckFailedRunsMessage(
            prompts->messages[0], 2,
            {uR"(gui\\\*\.\*: zelqunpack: error: cannot extract res/gui/bad\.bin from .*game\.pkg: .* \(Exit status 1\))"_qs},
            comparison);
        Files expected = comparison ? earlier : Files();
        for (const QString &path : {u"gui/a.txt"_qs, u"gui/c.txt"_qs, u"scripts/main.lua"_qs})
            expected.insert(u"res/"_qs + path, packed[path]);
        QCOMPARE(FilesBelow(Output()), expected);
        if (comparison) {
            QCOMPARE(NewFilesListed(),
                     (QStringList{u"res/gui/a.txt"_qs, u"res/gui/c.txt"_qs, u"res/scripts/main.lua"_qs}));
        }
    }

    // The unpacker is killed while its run has brought part of its files: the next run still
    // takes place, the comparison takes what arrived, and the files of the earlier unpack that
    // the killed run did not bring stay as they were.
    void unpackerKilledMidRun()
    {
#ifndef Q_OS_UNIX
        QSKIP("the stand-in that is killed is a shell script");
#else
        const Files packed{
            {u"gui/a.txt"_qs, "new a"}, {u"gui/c.txt"_qs, "new c"}, {u"scripts/main.lua"_qs, "new main"}};
        QVERIFY(Pack(packed));
        const Files earlier = Earlier({u"gui/a.txt"_qs, u"gui/c.txt"_qs});
        QVERIFY(WriteFiles(Output(), earlier));
        // The run for gui brings gui/a.txt and then waits to be killed; the others run whole.
        InstallStandIn(uR"(case "$6" in
gui/*) REAL -x "$2" -o "$4" -I gui/a.txt
       echo $$ > "PID.tmp" && mv "PID.tmp" "PID"
       exec sleep 60;;
esac
exec REAL "$@"
)"_qs.replace(u"PID"_qs, Mark(u"pid"_qs)));
        StartUnpacking(true);
        QTimer killer;
        killer.callOnTimeout(this, [&] {
            if (const qint64 unpacker = ProcessIdIn(Mark(u"pid"_qs)); unpacker != 0) {
                killer.stop();
                ::kill(pid_t(unpacker), SIGKILL);
            }
        });
        killer.start(10);

        Unpack({u"res\\gui\\*.*"_qs, u"res\\scripts\\main.lua"_qs});

        QCOMPARE(prompts->messages.size(), 1);
        CheckFailedRunsMessage(prompts->messages[0], 2, {uR"(gui\\\*\.\*: Killed)"_qs}, true);
        QCOMPARE(NewFilesListed(), (QStringList{u"res/gui/a.txt"_qs, u"res/scripts/main.lua"_qs}));
        QCOMPARE(FilesBelow(Output()), (Files{{u"res/gui/a.txt"_qs, "new a"},
                                              {u"res/gui/a.txt.bak"_qs, "old gui/a.txt"},
                                              {u"res/gui/c.txt"_qs, "old gui/c.txt"},
                                              {u"res/scripts/main.lua"_qs, "new main"}}));
#endif
    }

    // A listing that never ends: Cancel ends it, and so does closing the window, the unpacker
    // and what it started with it, at once. Nothing is said, no listing is left beside the
    // program, the short listing never starts and the tree stays as it was.
    void hungListingEnds_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("cancel") << false;
        QTest::newRow("closing the window") << true;
    }
    void hungListingEnds()
    {
#ifndef Q_OS_UNIX
        QSKIP("the hanging stand-in is a shell script");
#else
        QFETCH(bool, close);
        InstallStandIn(uR"(echo "$1" >> "MARKS/runs"
echo $$ > "MARKS/shell"
sleep 60 &
echo $! > "MARKS/sleep.tmp" && mv "MARKS/sleep.tmp" "MARKS/sleep"
wait
)"_qs.replace(u"MARKS"_qs, marks_->path()));
        TF_Main &main = Start();
        QTimer stopper;
        stopper.callOnTimeout(this, [&] {
            if (ProcessIdIn(Mark(u"sleep"_qs)) == 0)
                return;
            stopper.stop();
            if (close)
                main.close();
            else
                QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_Cancel"_qs), Qt::LeftButton);
        });
        stopper.start(10);
        QElapsedTimer clock;
        clock.start();

        QTest::mouseClick(FindControl<QPushButton>(main, u"Btn_GetContents"_qs), Qt::LeftButton);

        QVERIFY2(clock.elapsed() < 20000, "the listing ran to its end");
        for (const QString &process : {u"shell"_qs, u"sleep"_qs})
            QTRY_VERIFY2(!Alive(ProcessIdIn(Mark(process))), qPrintable(process + u" runs on"_qs));
        QCOMPARE(ProgramFolder::ReadFile(Mark(u"runs"_qs)), QByteArray("-L\n"));
        QCOMPARE(prompts->messages, QStringList());
        QVERIFY(!QFile::exists(main.Paths().ContentsFile));
        QVERIFY(FindControl<ContentTreeView>(main, u"VT"_qs)->Tree().IsEmpty());
        QCOMPARE(main.isVisible(), !close);
#endif
    }
};

QTEST_MAIN(TestUnpackRunFaults)
#include "tst_unpack_run_faults.moc"
