#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

#include "desktop.h"

using namespace zelq::test;

namespace {

// A stand-in unpacker that notes each start (its process id and arguments) and then keeps
// running, as a long listing or extraction does.
const QByteArray kSlowUnpacker = "#!/bin/sh\n"
                                 "echo \"$$ $*\" >> \"$(dirname \"$0\")/runs.log\"\n"
                                 "exec sleep 30\n";

} // namespace

// The real program, started from a folder of its own the way a person starts it, on a
// desktop with a window manager.
class TestDesktopProgram : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<QProcess> program_;

    QString File(const QString &name) const { return folder_->filePath(name); }

    static void WriteFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Copies the program into the folder beside `unpacker`, with `settings` in its
    // configuration file, and starts it.
    void Start(const QByteArray &unpacker, const QByteArray &settings)
    {
        const QString binDir = qEnvironmentVariable("ZELQ_BIN_DIR");
        const QString executable = File(u"zelq-unpacker-gui"_qs);
        QVERIFY(QFile::copy(binDir + u"/zelq-unpacker-gui"_qs, executable));
        WriteFile(File(u"zelqunpack"_qs), unpacker);
        for (const QString &path : {executable, File(u"zelqunpack"_qs)})
            QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        QDir(folder_->path()).mkpath(u"res_packages"_qs);
        WriteFile(File(u"zelq-unpacker-gui.cfg"_qs), "[Settings]\r\nUserLang=1\r\n" + settings);

        program_->setProgram(executable);
        program_->setProcessChannelMode(QProcess::ForwardedChannels);
        program_->start();
        QVERIFY(program_->waitForStarted());
    }

    // The program's windows that are on the screen.
    QList<WId> ShownWindows() const
    {
        QList<WId> windows;
        const QString found = Desktop::Run(
            u"xdotool"_qs, {u"search"_qs, u"--onlyvisible"_qs, u"--pid"_qs, QString::number(program_->processId())});
        for (const QString &id : found.split(u'\n', Qt::SkipEmptyParts))
            windows.append(WId(id.toULongLong()));
        return windows;
    }

    // Waits until the program shows `count` windows; returns the newest one, or 0.
    WId WaitForWindows(qsizetype count) const
    {
        QList<WId> windows;
        (void)QTest::qWaitFor([&] { return (windows = ShownWindows()).size() >= count; }, 5000);
        const QList<WId> stacking = Desktop::Stacking();
        WId newest = 0;
        for (WId window : windows) {
            if (!newest || stacking.indexOf(window) > stacking.indexOf(newest))
                newest = window;
        }
        return windows.size() == count ? newest : 0;
    }

    // A click at a point of a window, in the window's own pixels.
    static void ClickIn(WId window, QPoint at)
    {
        Desktop::Input(QStringList{u"mousemove"_qs, u"--window"_qs, QString::number(window), QString::number(at.x()),
                                   QString::number(at.y())}
                       + Desktop::ClickActions(1));
    }

    // Closes a window as a person does: activates it and presses Alt+F4 for the window manager.
    static void CloseWithKeys(WId window)
    {
        Desktop::Input({u"windowactivate"_qs, u"--sync"_qs, QString::number(window), u"key"_qs, u"--clearmodifiers"_qs,
                        u"alt+F4"_qs});
    }

    QStringList UnpackerRuns() const
    {
        QFile log(File(u"runs.log"_qs));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private Q_SLOTS:
    void init()
    {
        folder_ = std::make_unique<QTemporaryDir>();
        program_ = std::make_unique<QProcess>();
    }

    void cleanup()
    {
        if (program_->state() != QProcess::NotRunning) {
            program_->kill();
            program_->waitForFinished();
        }
        // The stand-in unpackers outlive the program on purpose; they end with the test.
        for (const QString &run : UnpackerRuns())
            ::kill(run.section(u' ', 0, 0).toInt(), SIGTERM);
        program_.reset();
        folder_.reset();
    }

    // Every title bar reads exactly the window's caption; the program's name stays the
    // window class for the desktop.
    void titleBarsReadTheCaptions()
    {
        Start("#!/bin/sh\n", {});
        const WId main = WaitForWindows(1);
        QVERIFY(main);
        QCOMPARE(Desktop::Title(main), u"ZELQ UNPACKER GUI v.1.0.4.40 by Morvane"_qs);
        QVERIFY(Desktop::Run(u"xprop"_qs, {u"-id"_qs, QString::number(main), u"WM_CLASS"_qs})
                    .contains(u"\"ZELQ UNPACKER GUI\""_qs));

        ClickIn(main, QPoint(507, 319)); // "+"
        const WId input = WaitForWindows(2);
        QVERIFY(input);
        QCOMPARE(Desktop::Title(input), u"Manual add user's file or path"_qs);
        Desktop::Keys(u"Escape"_qs);
        QVERIFY(WaitForWindows(1));

        ClickIn(main, QPoint(390, 319)); // "Settings"
        const WId settings = WaitForWindows(2);
        QVERIFY(settings);
        QCOMPARE(Desktop::Title(settings), u"Settings"_qs);
    }

    // Closing the main window ends the program within a second, also while a start-up job
    // waits for the unpacker; nothing further starts.
    void closingEndsTheProgram_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("runningJob");
        QTest::newRow("idle") << QByteArray() << QString();
        QTest::newRow("automatic listing, then unpack")
            << QByteArray("AutoTree=1\r\nSaveChoice=1\r\nAutoUnpack=1\r\n") << u"-L"_qs; // the long listing first
        QTest::newRow("automatic unpack") << QByteArray("SaveChoice=1\r\nAutoUnpack=1\r\n") << u"-x"_qs;
    }
    void closingEndsTheProgram()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, runningJob);
        WriteFile(File(u"zelq-unpacker-gui.fv"_qs), "res\\a\\*.*\r\nres\\b\\*.*\r\n");
        Start(kSlowUnpacker, settings);
        const WId main = WaitForWindows(1);
        QVERIFY(main);
        if (!runningJob.isEmpty())
            QVERIFY(QTest::qWaitFor([this] { return !UnpackerRuns().isEmpty(); }, 5000));

        CloseWithKeys(main);
        QVERIFY2(QTest::qWaitFor([this] { return program_->state() == QProcess::NotRunning; }, 1000),
                 "the program still runs a second after its window closed");
        QTest::qWait(200);
        const QStringList runs = UnpackerRuns();
        QCOMPARE(runs.size(), runningJob.isEmpty() ? 0 : 1);
        if (!runningJob.isEmpty())
            QVERIFY(runs.constFirst().contains(runningJob));
    }
};

QTEST_MAIN(TestDesktopProgram)
#include "tst_desktop_program.moc"
