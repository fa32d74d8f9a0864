/*
 * Starts real child processes through ProcessRunner and checks what the caller learns of their
 * end, where their output goes and what a cancel or an interrupt does to them. RunAndWait is tried
 * for waiting, arguments and output handed to a reader, RunToFile for output sent to a file and
 * for failures told of a named program. Children leave marker or process id files in a temporary
 * folder, so that a test can tell from outside how far a child got. Windows and other systems have
 * separate sets of tests, the first built round cmd and the listing script, the second round
 * /bin/sh.
 */
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "core/jobs/listing_script.h"
#include "core/text/code_page.h"
#include "platform/process_runner.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace zelq;

#ifdef Q_OS_WIN
namespace {

// A program folder laid out as the program does it for a listing.
struct ListingFolder {
    QString unpacker;
    QString contents;
    QString script;
    // Holds the program and arguments to start, and also the bytes that PrepareListing writes to
    // `script`.
    ListingCommand command;
};
// Copies `program` into `folder` as the unpacker and writes the listing script of the
// packages in `packDir` beside it. The caller stops when the test has failed.
void PrepareListing(const QString &folder, const QString &program, const QString &packDir, ListingFolder &listing)
{
    // The names are joined with backslashes by hand, so `folder` must come in native form; the
    // callers pass it through toNativeSeparators.
    listing.unpacker = folder + u"\\zelqunpack.exe"_qs;
    QFile original(program);
    // QFile::copy does not overwrite, so this fails if the folder already holds an unpacker; each
    // call needs a fresh folder.
    QVERIFY2(original.copy(listing.unpacker), qPrintable(original.errorString() + u' ' + listing.unpacker));
    listing.contents = folder + u"\\zelq_packages_contents"_qs;
    listing.script = folder + u"\\zelq-unpacker-gui.bat"_qs;
    const Result<ListingCommand> made =
        ListingScript::Command(listing.unpacker, packDir, listing.contents, listing.script);
    QVERIFY2(made.Ok(), qPrintable(made.Error()));
    listing.command = made.Value();
    QFile file(listing.script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A short write would leave cmd a cut script, hence the comparison with the full size. The
    // file is flushed and closed when `file` goes out of scope, before a caller starts cmd on it.
    QCOMPARE(file.write(listing.command.script), listing.command.script.size());
}

} // namespace
#endif

class TestProcessRunner : public QObject {
    Q_OBJECT

#ifndef Q_OS_WIN
    // The process id written into `file`; 0 while there is none.
    static qint64 ProcessIdIn(const QString &file)
    {
        QFile pid(file);
        // An empty file or one without a number also gives 0, as toLongLong does on failure;
        // trimmed() takes off the line end that echo adds.
        return pid.open(QIODevice::ReadOnly) ? pid.readAll().trimmed().toLongLong() : 0;
    }
    // Whether the process runs: there, and not a zombie waiting for its parent.
    static bool Alive(qint64 processId)
    {
        QFile stat(u"/proc/%1/stat"_qs.arg(processId));
        // The entry under /proc goes once the process is gone and reaped, so a failed open counts
        // as not running.
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray fields = stat.readAll();
        // The state letter follows the program name, which stands in parentheses and may hold
        // blanks and parentheses itself, so the last ')' is the one to look for. In "42 (a) b) Z
        // 1" that is index 8, and index 10 holds the Z of a zombie.
        return !fields.mid(fields.lastIndexOf(')') + 2, 1).startsWith('Z');
    }
#endif

    // The program ran to its end.
    static bool Ended(const Result<WaitEnd> &run) { return run.Ok() && run.Value() == WaitEnd::ChildEnded; }
    // The program ran to its end and ended well.
    static bool Ended(const Result<ChildEnd> &run)
    {
        // Ok alone is not enough here: a child that exits with 3 still gives an Ok result, with
        // the text in `failure`. RunToFile reports such an end as an error, so the overload above
        // needs no such check.
        return run.Ok() && run.Value().wait == WaitEnd::ChildEnded && run.Value().failure.isEmpty();
    }

private Q_SLOTS:
#ifdef Q_OS_WIN
    void missingProgramGivesTheSystemText()
    {
        const Result<ChildEnd> run = ProcessRunner().RunAndWait(u"/nonexistent/zelqunpack"_qs, {});
        QVERIFY(!run.Ok());
        // The expected text is asked of the system, so the check does not depend on the language
        // of Windows.
        QVERIFY2(run.Error().contains(qt_error_string(ERROR_FILE_NOT_FOUND)), qPrintable(run.Error()));
    }

    // cmd's command line for `command`: run by cmd itself, whole (see ListingScript).
    static QStringList Cmd(const QString &command) { return {u"/d"_qs, u"/s"_qs, u"/c"_qs, u'"' + command + u'"'}; }
    static QString Quoted(const QString &path) { return u'"' + QDir::toNativeSeparators(path) + u'"'; }
    // ZELQ_BIN_DIR must be set for the test run and name the folder with the programs and packages
    // used below. Qt Test runs only private slots that return nothing and take no arguments, so
    // this helper and the two above are not taken for tests.
    static QString BinDir() { return QDir::toNativeSeparators(qEnvironmentVariable("ZELQ_BIN_DIR")); }

    void waitsForTheEndWhileEventsAreHandled()
    {
        QTemporaryDir dir;
        const QString marker = dir.filePath(u"done"_qs);
        bool timerFired = false;
        // The timer can fire only if the wait handles events, and 20 ms is well inside the child's
        // running time.
        QTimer::singleShot(20, this, [&] { timerFired = true; });
        // ping serves as a sleep: its two echoes are about a second apart, and only then does
        // `type nul` create the empty marker.
        const Result<ChildEnd> run = ProcessRunner().RunAndWait(
            u"cmd.exe"_qs, Cmd(u"ping -n 2 127.0.0.1 >nul & type nul > "_qs + Quoted(marker)));
        QVERIFY(Ended(run));
        QVERIFY2(QFile::exists(marker), "returned before the child ended");
        QVERIFY2(timerFired, "events were not handled during the wait");
    }

    // A program of the C runtime gets every argument whole: the package maker writes its
    // packages into the folder named by its argument.
    void argumentsArriveWhole()
    {
        QTemporaryDir dir;
        // The blanks would split a badly quoted argument, & ( ) ^ and %PATH% mean something to
        // cmd, and the closing backslash would escape the quote after it unless it is doubled.
        const QString tricky = dir.filePath(u"a b & (c) ^d 'e' %PATH% x\\"_qs);
        QVERIFY(Ended(ProcessRunner().RunAndWait(BinDir() + u"\\zelqpack.exe"_qs, {u"demo"_qs, tricky})));
        QVERIFY2(QFile::exists(tricky + u"/base.pkg"_qs), qPrintable(QDir(dir.path()).entryList().join(u", "_qs)));
    }

    void interruptedWaitLeavesTheChildRunning()
    {
        QTemporaryDir dir;
        const QString marker = dir.filePath(u"late"_qs);
        ProcessRunner runner;
        // The interrupt comes after 50 ms, while the three echoes take about two seconds, so the
        // marker cannot exist yet when the wait returns.
        QTimer::singleShot(50, this, [&runner] { runner.InterruptWaits(); });
        const Result<ChildEnd> run =
            runner.RunAndWait(u"cmd.exe"_qs, Cmd(u"ping -n 3 127.0.0.1 >nul & type nul > "_qs + Quoted(marker)));
        QVERIFY(run.Ok() && run.Value().wait == WaitEnd::Interrupted);
        QVERIFY2(!QFile::exists(marker), "the wait went on to the child's end");
        // Only a child that outlived the wait can still create the marker. Waiting for it also
        // keeps the temporary folder until the child has written there.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 20000);
    }

    // The listing script as the program runs it, from program folders with awkward names:
    // the unpacker, the script and the listing file lie in the folder, the paths in the
    // script are in the OEM code page, and cmd gets the script's path whole.
    void listingScriptRunsFromAwkwardFolders_data()
    {
        QTest::addColumn<QString>("folderName");
        QTest::newRow("blanks and & ( ) @ ^") << u"Program Files (x86) & @ ^ x"_qs;
        QTest::newRow("cyrillic") << u"Программы"_qs;
    }
    void listingScriptRunsFromAwkwardFolders()
    {
        QFETCH(QString, folderName);
        if (!CodePage::ToOem(folderName))
            QSKIP(qPrintable(u"the OEM code page %1 has no characters for this folder (the suite runs again in a "
                             "Russian Windows)"_qs.arg(::GetOEMCP())));
        QTemporaryDir dir;
        const QString folder = QDir::toNativeSeparators(dir.filePath(folderName));
        QVERIFY(QDir().mkpath(folder));
        ListingFolder listing;
        PrepareListing(folder, BinDir() + u"\\zelqunpack.exe"_qs, BinDir() + u"\\res_packages"_qs, listing);
        // A failed check in PrepareListing returns only from PrepareListing; without this the test
        // would go on with a half-filled `listing`.
        if (QTest::currentTestFailed())
            return;
        // The unpacker finds its libraries in the build's program folder.
        qputenv("PATH", (BinDir() + u';' + qEnvironmentVariable("PATH")).toLocal8Bit());

        QVERIFY(Ended(ProcessRunner().RunAndWait(listing.command.program, listing.command.arguments)));

        QFile contents(listing.contents);
        QVERIFY2(contents.open(QIODevice::ReadOnly), "no listing file");
        const QByteArray text = contents.readAll();
        // The listing must begin with the UTF-8 byte order mark and have Windows line ends; a
        // failure shows its first 200 bytes.
        QVERIFY2(text.startsWith("\xEF\xBB\xBF") && text.contains("\r\n") && !text.contains("[ERROR]"),
                 text.left(200).constData());
    }

    // The listing script ends cmd as the unpacker ended and removes itself, whatever folder
    // cmd runs in.
    void listingScriptPassesOnTheUnpackersEnd_data()
    {
        QTest::addColumn<QByteArray>("exitCode");
        QTest::addColumn<QString>("failure"); // %1 the unpacker; empty for none
        QTest::newRow("success") << QByteArray("0") << QString();
        QTest::newRow("exit status") << QByteArray("3") << u"Exit status 3 %1"_qs;
        QTest::newRow("exception") << QByteArray("0xC0000005") << u"Exception 0xC0000005 %1"_qs;
    }
    void listingScriptPassesOnTheUnpackersEnd()
    {
        QFETCH(QByteArray, exitCode);
        QFETCH(QString, failure);
        QTemporaryDir dir;
        const QString folder = QDir::toNativeSeparators(dir.path());
        ListingFolder listing;
        PrepareListing(folder, BinDir() + u"\\zelq_stand_in_unpacker.exe"_qs, folder, listing);
        if (QTest::currentTestFailed())
            return;
        // The child inherits both variables; the checks below look for this text in the listing
        // file and for this exit code in the result.
        qputenv("ZELQ_STAND_IN_OUTPUT", "listed\n");
        qputenv("ZELQ_STAND_IN_EXIT", exitCode);
        // If cmd started in the script's own folder, relative paths would work as well and the
        // test would not show that the folder does not matter.
        QVERIFY(QDir::currentPath() != dir.path());

        // No output file is given, as the listing's path is already part of the command. The last
        // argument makes a failure name the unpacker, although the program started is another.
        const Result<WaitEnd> run =
            ProcessRunner().RunToFile(listing.command.program, listing.command.arguments, {}, listing.unpacker);

        if (failure.isEmpty())
            QVERIFY2(Ended(run), qPrintable(run.Error()));
        else
            QCOMPARE(run.Error(), failure.arg(listing.unpacker));
        QVERIFY2(!QFile::exists(listing.script), "the script is still there");
        QFile contents(listing.contents);
        QVERIFY(contents.open(QIODevice::ReadOnly));
        // The line feed set above arrives in the file as a Windows line end.
        QCOMPARE(contents.readAll(), QByteArray("listed\r\n"));
    }
#else
    // The system's own text for the error number, then the program: never a library's words
    // such as "execvp: Permission denied".
    void missingProgramGivesTheSystemText()
    {
        QCOMPARE(ProcessRunner().RunAndWait(u"/nonexistent/zelqunpack"_qs, {}).Error(),
                 u"No such file or directory /nonexistent/zelqunpack"_qs);
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("program"); // the file's content; empty for a folder
        QTest::addColumn<bool>("executable");
        QTest::addColumn<QString>("failure"); // %1 stands for the program's path
        QTest::newRow("not executable") << QByteArray("#!/bin/sh\n") << false << u"Permission denied %1"_qs;
        QTest::newRow("a folder") << QByteArray() << true << u"Permission denied %1"_qs;
        // Without a "#!" line the kernel refuses the file, but execvp would then hand it to a
        // shell. That shell would create "$0.ran" beside the program, which the last check of the
        // test looks for.
        QTest::newRow("wrong format, never run as a script")
            << QByteArray("touch \"$0.ran\"\n") << true << u"Exec format error %1"_qs;
        QTest::newRow("signal") << QByteArray("#!/bin/sh\nkill -SEGV $$\n") << true << u"Segmentation fault %1"_qs;
        QTest::newRow("exit status") << QByteArray("#!/bin/sh\nexit 3\n") << true << u"Exit status 3 %1"_qs;
        QTest::newRow("success") << QByteArray("#!/bin/sh\nexit 0\n") << true << QString();
    }

    void failures()
    {
        QFETCH(QByteArray, program);
        QFETCH(bool, executable);
        QFETCH(QString, failure);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"zelqunpack"_qs);
        // Empty content marks the row for a folder, where `executable` plays no part: a folder
        // cannot be executed whatever its permissions.
        if (program.isEmpty()) {
            QVERIFY(QDir().mkdir(path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(program);
            // Linux refuses to execute a file that is still open for writing, so it must be closed
            // before the run.
            file.close();
            // setPermissions replaces the whole set, so without ExeOwner nobody has the right to
            // execute the file.
            QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner
                                        | (executable ? QFile::ExeOwner : QFile::Permissions())));
        }
        const Result<WaitEnd> run = ProcessRunner().RunToFile(path, {}, dir.filePath(u"out"_qs), path);
        if (failure.isEmpty())
            QVERIFY(Ended(run));
        else
            QCOMPARE(run.Error(), failure.arg(path));
        QVERIFY(!QFile::exists(path + u".ran"_qs));
    }

    void outputGoesIntoTheFile()
    {
        QTemporaryDir dir;
        const QString output = dir.filePath(u"out"_qs);
        {
            QFile old(output);
            QVERIFY(old.open(QIODevice::WriteOnly));
            // The old text is longer on purpose: written over without truncation, the file would
            // read "new content, longer than the new one". The block closes it before the child
            // writes.
            old.write("old content, longer than the new one");
        }
        QVERIFY(Ended(ProcessRunner().RunToFile(u"/bin/sh"_qs, {u"-c"_qs, u"printf new"_qs}, output, u"/bin/sh"_qs)));
        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("new"));
    }

    void outputFileThatCannotBeWrittenIsNamed()
    {
        QTemporaryDir dir;
        const QString output = dir.filePath(u"out"_qs);
        // A folder in the output's place cannot be opened for writing by any user, not even one
        // whom permission bits do not stop.
        QVERIFY(QDir().mkdir(output));
        const Result<WaitEnd> run =
            ProcessRunner().RunToFile(u"/bin/sh"_qs, {u"-c"_qs, u"exit 0"_qs}, output, u"/bin/sh"_qs);
        QCOMPARE(run.Error(), u"Is a directory "_qs + output);
    }

    // A shell that passes on another program's end: how it ended is told of that program,
    // and a failed start of the shell of the shell itself.
    void endsAreToldOfTheProgramPassingThemOn_data()
    {
        QTest::addColumn<QString>("shell");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("failure"); // %1 the shell, %2 the program it ran
        QTest::newRow("exit status") << u"/bin/sh"_qs << u"exit 3"_qs << u"Exit status 3 %2"_qs;
        QTest::newRow("signal") << u"/bin/sh"_qs << u"kill -SEGV $$"_qs << u"Segmentation fault %2"_qs;
        QTest::newRow("shell missing") << u"/nonexistent/sh"_qs << u"exit 0"_qs << u"No such file or directory %1"_qs;
    }
    void endsAreToldOfTheProgramPassingThemOn()
    {
        QFETCH(QString, shell);
        QFETCH(QString, command);
        QFETCH(QString, failure);
        QTemporaryDir dir;
        // Nothing is started from this path; it is only the name for the messages, so it need not
        // exist.
        const QString unpacker = u"/opt/zelq/zelqunpack"_qs;
        const Result<WaitEnd> run =
            ProcessRunner().RunToFile(shell, {u"-c"_qs, command}, dir.filePath(u"out"_qs), unpacker);
        // QString::arg would fill the lowest marker present, so "Exit status 3 %2" would get the
        // shell's path instead of the unpacker's. Replacing each marker by name avoids that.
        QCOMPARE(run.Error(), failure.replace(u"%1"_qs, shell).replace(u"%2"_qs, unpacker));
    }

    void waitsForTheEndWhileEventsAreHandled()
    {
        QTemporaryDir dir;
        const QString marker = dir.filePath(u"done"_qs);
        bool timerFired = false;
        QTimer::singleShot(20, this, [&] { timerFired = true; });
        // With `sh -c`, the first argument after the command becomes $0, so the path reaches the
        // script without being quoted into it.
        const Result<ChildEnd> run =
            ProcessRunner().RunAndWait(u"/bin/sh"_qs, {u"-c"_qs, u"sleep 0.3; touch \"$0\""_qs, marker});
        QVERIFY(Ended(run));
        QVERIFY2(QFile::exists(marker), "returned before the child ended");
        QVERIFY2(timerFired, "events were not handled during the wait");
    }

    void argumentsArriveWhole()
    {
        QTemporaryDir dir;
        const QString output = dir.filePath(u"args"_qs);
        const QString tricky = u"a b; $(touch x) 'c' \"d\""_qs;
        // `output` arrives as $0 and `tricky` as $1; '%s' adds no line end, so the file must equal
        // the argument exactly.
        QVERIFY(Ended(
            ProcessRunner().RunAndWait(u"/bin/sh"_qs, {u"-c"_qs, u"printf '%s' \"$1\" > \"$0\""_qs, output, tricky})));
        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), tricky);
        QVERIFY(!QFile::exists(dir.filePath(u"x"_qs)));
    }

    void interruptedWaitLeavesTheChildRunning()
    {
        QTemporaryDir dir;
        const QString marker = dir.filePath(u"late"_qs);
        ProcessRunner runner;
        QTimer::singleShot(50, this, [&runner] { runner.InterruptWaits(); });
        const Result<ChildEnd> run = runner.RunAndWait(u"/bin/sh"_qs, {u"-c"_qs, u"sleep 1; touch \"$0\""_qs, marker});
        QVERIFY(run.Ok() && run.Value().wait == WaitEnd::Interrupted);
        QVERIFY2(!QFile::exists(marker), "the wait went on to the child's end");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 5000);
    }

    // What an unpack run wrote, both channels, reaches the reader, and a failed end is told.
    void runAndWaitReadsTheOutputAndTellsTheEnd_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("failure");
        QTest::newRow("success") << u"printf 'out\\n'; printf 'err\\n' >&2"_qs << QString();
        QTest::newRow("exit status") << u"printf 'out\\n'; printf 'err\\n' >&2; exit 3"_qs << u"Exit status 3"_qs;
        QTest::newRow("signal") << u"printf 'out\\n'; printf 'err\\n' >&2; kill -KILL $$"_qs << u"Killed"_qs;
    }
    void runAndWaitReadsTheOutputAndTellsTheEnd()
    {
        QFETCH(QString, command);
        QFETCH(QString, failure);
        QByteArray output;
        // The reader appends, so the result is the same however the output is cut into pieces.
        const Result<ChildEnd> run = ProcessRunner().RunAndWait(u"/bin/sh"_qs, {u"-c"_qs, command},
                                                                [&output](QByteArrayView bytes) { output += bytes; });
        QVERIFY(run.Ok());
        QCOMPARE(run.Value().wait, WaitEnd::ChildEnded);
        QCOMPARE(run.Value().failure, failure);
        // The order is that in which the child wrote, although the two lines come through
        // different channels.
        QCOMPARE(output, QByteArray("out\nerr\n"));
    }

    // A listing is of use only whole: Cancel and a quit end its program with every program that
    // one started, and its output file goes. An unpack run goes on through a Cancel.
    void cancelAndQuitEndAListingRun_data()
    {
        QTest::addColumn<bool>("quit");
        QTest::addColumn<WaitEnd>("wait");
        QTest::newRow("cancel") << false << WaitEnd::Cancelled;
        QTest::newRow("quit") << true << WaitEnd::Interrupted;
    }
    void cancelAndQuitEndAListingRun()
    {
        QFETCH(bool, quit);
        QFETCH(WaitEnd, wait);
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(u"pid"_qs);
        const QString output = dir.filePath(u"out"_qs);
        ProcessRunner runner;
        QTimer poll;
        poll.callOnTimeout(this, [&] {
            // The stop waits for the id file rather than a fixed time: before that there may be no
            // second process whose end could be checked.
            if (ProcessIdIn(pidFile) == 0)
                return;
            poll.stop();
            quit ? runner.InterruptWaits() : runner.CancelRuns();
        });
        poll.start(10);
        QElapsedTimer clock;
        clock.start();
        // The shell leaves partial output, starts a sleeper of its own and waits for it. The id is
        // written to a temporary name and then renamed, so the poll never reads half a number.
        const Result<WaitEnd> run = runner.RunToFile(
            u"/bin/sh"_qs,
            {u"-c"_qs, u"printf partial; sleep 60 & echo $! > \"$0.tmp\"; mv \"$0.tmp\" \"$0\"; wait"_qs, pidFile},
            output, u"/bin/sh"_qs);
        // A run stopped on request is not an error; the value tells which kind of stop it was.
        QVERIFY(run.Ok());
        QCOMPARE(run.Value(), wait);
        // The sleeper lasts 60 seconds, so a wait that ran to the natural end would go well past
        // this limit.
        QVERIFY2(clock.elapsed() < 30000, "the wait went on to the child's end");
        QVERIFY(!QFile::exists(output));
        const qint64 sleeper = ProcessIdIn(pidFile);
        // The sleeper is not the test's own child and may take a moment to go, hence the repeated
        // try; Alive counts a zombie as ended.
        QTRY_VERIFY2(!Alive(sleeper), "the program the listing's program started runs on");
    }

    void cancelLeavesAnUnpackRunAlone()
    {
        QTemporaryDir dir;
        const QString marker = dir.filePath(u"done"_qs);
        ProcessRunner runner;
        // The cancel falls at 20 ms, inside the child's 0.3 seconds; the run must still report a
        // normal end and the marker must be there.
        QTimer::singleShot(20, this, [&runner] { runner.CancelRuns(); });
        QVERIFY(Ended(runner.RunAndWait(u"/bin/sh"_qs, {u"-c"_qs, u"sleep 0.3; touch \"$0\""_qs, marker})));
        QVERIFY(QFile::exists(marker));
    }
#endif
};

// QCoreApplication is enough here: the timers and waits need an event loop but no display.
QTEST_GUILESS_MAIN(TestProcessRunner)
#include "tst_process_runner.moc"
