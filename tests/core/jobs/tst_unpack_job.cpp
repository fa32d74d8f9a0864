#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include "core/base/system_error_text.h"
#include "core/base/worker_thread.h"
#include "core/jobs/run_output.h"
#include "core/jobs/unpack_job.h"
#include "core/merge/background_removal.h"
#include "core/text/code_page.h"
#include "core/text/interface_texts.h"
#include "merge_fixtures.h"
#include "test_doubles.h"

using namespace zelq;
using namespace zelq::test;
using namespace merge_fixtures;

namespace {

// An unpack in a folder of its own: an existing packages folder, an output folder and an
// alternative folder that do not exist yet, and stand-ins that note in one log, in order, what
// the job asked of its window, the runner and the file manager.
struct Scene {
    Scene()
    {
        PlaceJobIn(root, inputs);
        inputs.compDir = root.filePath(QStringLiteral("alt"));
        inputs.openFolder = true;
        runner.log = &window.log;
        fileManager.log = &window.log;
    }

    // A comparison's temporary folder goes in the background: gone before the folder is.
    ~Scene() { WaitForBackgroundRemovals(); }

    UnpackEnd Run() { return UnpackJob(inputs, runner, fileManager, window, progress).Run(); }

    // The log of a job that ran these filters with nothing else on, up to leaving busy mode.
    static QStringList PlainLog(const QStringList &filters)
    {
        QStringList log{QStringLiteral("busy")};
        for (const QString &filter : filters)
            log.append(QStringLiteral("run ") + filter);
        return log << QStringLiteral("idle");
    }

    QTemporaryDir root;
    UnpackInputs inputs;
    FakeChildRunner runner;
    RecordingFileManager fileManager;
    RecordingJobWindow window;
    RecordingProgress progress;
};

QString Native(const char *path) { return QDir::toNativeSeparators(QString::fromLatin1(path)); }

} // namespace

class TestUnpackJob : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ApplyProgramTexts(1); }

    void runsOneExtractionPerFilter_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("filters"); // as the unpacker gets them
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("everything") << QStringList{u"res\\*.*"_qs} << QStringList{u"*.*"_qs}
                                    << QStringList{u"Unpacking (1 of 1): *.*"_qs};
        QTest::newRow("a folder covers the file after it")
            << QStringList{u"res\\gui\\*.*"_qs, u"res\\gui\\icon.png"_qs} << QStringList{u"gui/*.*"_qs}
            << QStringList{u"Unpacking (1 of 1): gui\\*.*"_qs};
        QTest::newRow("a typed folder at the end runs last")
            << QStringList{u"res\\gui\\icon.png"_qs, u"res\\scripts\\a.xml"_qs, u"res\\gui\\*.*"_qs}
            << QStringList{u"gui/icon.png"_qs, u"scripts/a.xml"_qs, u"gui/*.*"_qs}
            << QStringList{u"Unpacking (1 of 3): gui\\icon.png"_qs, u"Unpacking (2 of 3): scripts\\a.xml"_qs,
                           u"Unpacking (3 of 3): gui\\*.*"_qs};
        QTest::newRow("nothing to run") << QStringList{u"..\\..\\x"_qs} << QStringList() << QStringList();
    }

    void runsOneExtractionPerFilter()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, filters);
        QFETCH(QStringList, labels);
        Scene scene;
        scene.inputs.entries = entries;
        scene.inputs.openFolder = false;

        QCOMPARE(scene.Run(), UnpackEnd::Finished);

        QCOMPARE(scene.window.log, Scene::PlainLog(filters));
        QCOMPARE(scene.runner.runs.size(), filters.size());
        for (qsizetype i = 0; i < filters.size(); ++i) {
            QCOMPARE(scene.runner.runs[i].program, scene.inputs.unpackerExe);
            QCOMPARE(scene.runner.runs[i].arguments, (QStringList{u"-x"_qs, scene.inputs.packDir, u"-o"_qs,
                                                                  scene.inputs.unpackDir, u"-I"_qs, filters[i]}));
        }
        QCOMPARE(scene.progress.labels, labels);
        QCOMPARE(scene.progress.maximum, filters.size());
        QCOMPARE(scene.progress.position, filters.size());
    }

    void cancelStopsAfterTheRunInProgress_data()
    {
        QTest::addColumn<int>("cancelDuringRun");
        QTest::addColumn<bool>("checkCrc");
        QTest::newRow("run 2 of 5") << 2 << false;
        QTest::newRow("run 2 of 5, with comparison") << 2 << true;
        QTest::newRow("the last run") << 5 << false;
    }

    // The run in progress ends, no other starts; the bar goes full, and the comparison and
    // the opening of the folder still come.
    void cancelStopsAfterTheRunInProgress()
    {
        QFETCH(int, cancelDuringRun);
        QFETCH(bool, checkCrc);
        Scene scene;
        scene.inputs.entries = QStringList{u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs};
        scene.inputs.checkCrc = checkCrc;
        scene.runner.onRun = [&](const FakeChildRunner::Run &) -> std::optional<QString> {
            scene.progress.cancelled = scene.runner.runs.size() == cancelDuringRun;
            return std::nullopt;
        };

        QCOMPARE(scene.Run(), UnpackEnd::Finished);

        QStringList log = Scene::PlainLog(scene.inputs.entries.mid(0, cancelDuringRun));
        log.removeLast();
        if (checkCrc)
            log << u"comparison"_qs << u"merge result"_qs;
        log << u"idle"_qs << u"open "_qs + scene.inputs.unpackDir;
        QCOMPARE(scene.window.log, log);
        QList<int> positions; // a position for each run that started, then the full bar
        for (int run = 0; run < cancelDuringRun; ++run)
            positions.append(run);
        QCOMPARE(scene.progress.positions.mid(0, cancelDuringRun + 1), positions << 5);
    }

    void quitDuringARunStartsNothingMore_data()
    {
        QTest::addColumn<bool>("checkCrc");
        QTest::newRow("plain") << false;
        QTest::newRow("with comparison") << true;
    }

    // The wait for the run is given up: no other run, no comparison of a folder the unpacker
    // may still be writing, no idle window, no file manager.
    void quitDuringARunStartsNothingMore()
    {
        QFETCH(bool, checkCrc);
        Scene scene;
        scene.inputs.entries = QStringList{u"a"_qs, u"b"_qs, u"c"_qs};
        scene.inputs.checkCrc = checkCrc;
        scene.runner.onRun = [&](const FakeChildRunner::Run &run) -> std::optional<QString> {
            WriteFile(run.arguments[3] + u"/a.png"_qs, "partial");
            scene.runner.InterruptWaits();
            return std::nullopt;
        };

        QCOMPARE(scene.Run(), UnpackEnd::Quit);

        QCOMPARE(scene.window.log, (QStringList{u"busy"_qs, u"run a"_qs}));
        QVERIFY2(QFile::exists(scene.runner.runs[0].arguments[3] + u"/a.png"_qs), "nothing compared");
    }

    void outputFolderAndComparison_data()
    {
        QTest::addColumn<bool>("checkCrc");
        QTest::addColumn<bool>("alternativeFolder");
        QTest::newRow("plain") << false << false;
        QTest::newRow("with comparison") << true << false;
        QTest::newRow("with the alternative folder") << true << true;
    }

    // Where the runs write and what the comparison then takes: a folder made for this unpack
    // alone, merged and removed; or, with the alternative folder, the output folder itself,
    // the alternative folder's files copied in and the alternative folder left as it was.
    void outputFolderAndComparison()
    {
        QFETCH(bool, checkCrc);
        QFETCH(bool, alternativeFolder);
        Scene scene;
        scene.inputs.entries = QStringList{u"res\\*.*"_qs};
        scene.inputs.checkCrc = checkCrc;
        scene.inputs.alternativeFolder = alternativeFolder;
        scene.inputs.openFolder = false;
        QVERIFY(WriteFile(scene.inputs.compDir + u"/res/alt.png"_qs, "from the alternative folder"));
        bool outputExisted = false;
        scene.runner.onRun = [&](const FakeChildRunner::Run &run) -> std::optional<QString> {
            outputExisted = QFileInfo(run.arguments[3]).isDir();
            WriteFile(run.arguments[3] + u"/res/new.png"_qs, "unpacked");
            return std::nullopt;
        };

        QCOMPARE(scene.Run(), UnpackEnd::Finished);
        WaitForBackgroundRemovals();

        const QString output = scene.runner.runs[0].arguments[3];
        const bool temporary = checkCrc && !alternativeFolder;
        if (temporary) {
            QVERIFY2(output.startsWith(scene.inputs.unpackDir + u"/.~zelqtmp-"_qs), qPrintable(output));
            QVERIFY2(outputExisted, "made before the run");
            QVERIFY2(!QFileInfo::exists(output), "removed by the comparison");
        } else {
            QCOMPARE(output, scene.inputs.unpackDir);
        }
        QCOMPARE(ReadFile(scene.inputs.unpackDir + u"/res/new.png"_qs), QByteArray("unpacked"));
        QCOMPARE(QFileInfo::exists(scene.inputs.unpackDir + u"/res/alt.png"_qs), alternativeFolder);
        QVERIFY(QFileInfo::exists(scene.inputs.compDir + u"/res/alt.png"_qs));

        if (!checkCrc) {
            QCOMPARE(scene.window.log, Scene::PlainLog({u"*.*"_qs}));
            return;
        }
        QCOMPARE(scene.window.log,
                 (QStringList{u"busy"_qs, u"run *.*"_qs, u"comparison"_qs, u"merge result"_qs, u"idle"_qs}));
        QCOMPARE(scene.window.merges.size(), 1);
        QCOMPARE(scene.window.merges[0].transferred,
                 QStringList{Native(alternativeFolder ? "/res/alt.png" : "/res/new.png")});
        QCOMPARE(scene.progress.labels.constLast(), sCompareFiles);
        QCOMPARE(scene.progress.maximum, 2); // the folder res and its file
        QCOMPARE(scene.progress.position, 2);
    }

    void stopsBeforeAnyRun_data()
    {
        QTest::addColumn<QString>("packDir");   // %1 stands for the scene's folder; empty: the scene's
        QTest::addColumn<QString>("unpackDir"); // the same
        QTest::addColumn<bool>("checkCrc");
        QTest::addColumn<QString>("message"); // %1: the packages folder, %2: the output folder
        QTest::newRow("cyrillic packages folder") << u"%1/Игры"_qs << QString() << false << u"path error"_qs;
        QTest::newRow("cyrillic output folder") << QString() << u"%1/вывод"_qs << false << u"path error"_qs;
        QTest::newRow("missing packages folder")
            << u"%1/gone"_qs << QString() << false << SystemErrorText(ENOENT) + u" %1"_qs;
        QTest::newRow("no room for the temporary folder")
            << QString() << u"%1/a file/out"_qs << true << SystemErrorText(ENOTDIR) + u" %2"_qs;
    }

    void stopsBeforeAnyRun()
    {
        QFETCH(QString, packDir);
        QFETCH(QString, unpackDir);
        QFETCH(bool, checkCrc);
        QFETCH(QString, message);
        Scene scene;
        const QString path = scene.root.path();
        if (!packDir.isEmpty())
            scene.inputs.packDir = packDir.arg(path);
        if (!unpackDir.isEmpty())
            scene.inputs.unpackDir = unpackDir.arg(path);
        QVERIFY(WriteFile(path + u"/a file"_qs, "not a folder"));
        scene.inputs.entries = QStringList{u"res\\*.*"_qs};
        scene.inputs.checkCrc = checkCrc;

        QCOMPARE(scene.Run(), UnpackEnd::Stopped);

        const QString expected =
            message == u"path error"_qs
                ? sPathError
                : QString(message).replace(u"%1"_qs, scene.inputs.packDir).replace(u"%2"_qs, scene.inputs.unpackDir);
        QCOMPARE(scene.window.log, QStringList{u"message: "_qs + expected});
        QVERIFY(scene.runner.runs.isEmpty());
    }

    void failedRunIsNamedAtTheEnd_data()
    {
        QTest::addColumn<QByteArray>("output");  // what the failing run writes
        QTest::addColumn<QString>("endFailure"); // how it ends
        QTest::addColumn<QString>("why");        // what the message says of it
        QTest::newRow("exit status, nothing written") << QByteArray() << u"Exit status 1"_qs << u"Exit status 1"_qs;
        QTest::newRow("exit status, the unpacker's last line")
            << QByteArray("zelqunpack: warning: odd name\r\nzelqunpack: error: disk full\r\n\r\n")
            << u"Exit status 1"_qs << u"zelqunpack: error: disk full (Exit status 1)"_qs;
        QTest::newRow("an [ERROR] line, exit status 0") << QByteArray("extracting\n[ERROR] no packages in /x\nlater\n")
                                                        << QString() << u"[ERROR] no packages in /x"_qs;
        QTest::newRow("a signal, the last line unended")
            << QByteArray("extracting res/gui/a.png") << u"Killed"_qs << u"extracting res/gui/a.png (Killed)"_qs;
        QTest::newRow("a line too long to keep whole")
            << QByteArray("zelqunpack: error: ") + QByteArray(10'000'000, 'x') + '\n'
            << u"Exit status 1"_qs
            << u"zelqunpack: error: "_qs + QString(RunOutput::kLineLimit - 19, u'x') + u" (Exit status 1)"_qs;
        QTest::newRow("words in the console's encoding")
            << QByteArray("[ERROR] \xE4\xE8\xF1\xEA") << QString() << u"[ERROR] диск"_qs;
    }

    // Of three runs the second fails: the job goes on, and once the runs are over one message
    // names the failed filter with the unpacker's words or how its run ended.
    void failedRunIsNamedAtTheEnd()
    {
        QFETCH(QByteArray, output);
        QFETCH(QString, endFailure);
        QFETCH(QString, why);
        CodePage::SetAnsi("windows-1251");
        Scene scene;
        scene.inputs.entries = QStringList{u"a"_qs, u"res\\gui\\*.*"_qs, u"c"_qs};
        scene.inputs.openFolder = false;
        scene.runner.onOutput = [&](const FakeChildRunner::Run &run) -> std::pair<QByteArray, QString> {
            if (run.arguments.constLast() == u"gui/*.*"_qs)
                return {output, endFailure};
            return {"done\n", {}};
        };

        QCOMPARE(scene.Run(), UnpackEnd::Finished);
        CodePage::ResetToSystem();

        QCOMPARE(scene.window.log,
                 (QStringList{u"busy"_qs, u"run a"_qs, u"run gui/*.*"_qs, u"run c"_qs,
                              u"message: "_qs + sRunsFailed.arg(1).arg(3) + u"\ngui\\*.*: "_qs + why, u"idle"_qs}));
    }

    // Many failed runs: the first ones and their count, as the merge lists its failures. With
    // the comparison on, what did arrive is compared, and the message says the unpack is
    // incomplete before the comparison's result shows.
    void manyFailedRunsBeforeTheComparisonResult()
    {
        Scene scene;
        for (int i = 1; i <= kListedFailures + 5; ++i)
            scene.inputs.entries.append(u"f%1"_qs.arg(i, 2, 10, QLatin1Char('0')));
        scene.inputs.checkCrc = true;
        scene.inputs.openFolder = false;
        scene.runner.onOutput = [](const FakeChildRunner::Run &) -> std::pair<QByteArray, QString> {
            return {{}, u"Exit status 2"_qs};
        };

        QCOMPARE(scene.Run(), UnpackEnd::Finished);

        QStringList lines{sRunsFailed.arg(kListedFailures + 5).arg(kListedFailures + 5)};
        for (int i = 1; i <= kListedFailures; ++i)
            lines.append(u"f%1: Exit status 2"_qs.arg(i, 2, 10, QLatin1Char('0')));
        lines << sFailuresListed.arg(kListedFailures).arg(kListedFailures + 5) << sUnpackIncomplete;
        QCOMPARE(scene.window.log.mid(kListedFailures + 6),
                 (QStringList{u"comparison"_qs, u"message: "_qs + lines.join(u'\n'), u"merge result"_qs, u"idle"_qs}));
    }

    // The unpacker that can't be started is reported for every filter; the job goes on.
    void failedStartIsShownForEveryFilter()
    {
        Scene scene;
        scene.inputs.entries = QStringList{u"a"_qs, u"b"_qs};
        scene.inputs.openFolder = false;
        scene.runner.onRun = [](const FakeChildRunner::Run &) -> std::optional<QString> {
            return u"No such file or directory zelqunpack"_qs;
        };

        QCOMPARE(scene.Run(), UnpackEnd::Finished);

        const QString failure = u"message: No such file or directory zelqunpack"_qs;
        QCOMPARE(scene.window.log, (QStringList{u"busy"_qs, u"run a"_qs, failure, u"run b"_qs, failure, u"idle"_qs}));
    }

    // The folder opens once the window is idle again; a file manager that fails says why.
    void theOutputFolderOpensLast()
    {
        Scene scene;
        scene.inputs.entries = QStringList{u"a"_qs};
        scene.fileManager.fileManagerFailure = u"Operation not supported "_qs + scene.inputs.unpackDir;

        QCOMPARE(scene.Run(), UnpackEnd::Finished);

        QCOMPARE(scene.window.log,
                 (Scene::PlainLog({u"a"_qs})
                  << u"open "_qs + scene.inputs.unpackDir << u"message: "_qs + scene.fileManager.fileManagerFailure));
    }
};

QTEST_GUILESS_MAIN(TestUnpackJob)
#include "tst_unpack_job.moc"
