#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include "content_tree_fixture.h"
#include "core/base/system_error.h"
#include "core/jobs/load_job.h"
#include "core/text/collation.h"
#include "core/text/interface_texts.h"
#include "core/tree/content_tree_model.h"
#include "merge_fixtures.h"
#include "test_doubles.h"

using namespace zelq;
using namespace zelq::test;
using namespace merge_fixtures;

namespace {

// "Load contents" in a program folder of its own, over a tree that holds "old"; the window and
// the runner note in one log what the job asked of them.
struct Scene {
    Scene()
    {
        PlaceJobIn(root, inputs);
        WriteFile(inputs.unpackerExe, {}); // there to be found; the runner stands in for its runs
        inputs.contentsFile = root.filePath(QStringLiteral("zelq_packages_contents"));
        inputs.listingScript = root.filePath(QStringLiteral("zelq-unpacker-gui.bat"));
        runner.log = &window.log;
        model.SetTree(TreeOf({QStringLiteral("old")}));
    }

    LoadEnd Run() { return LoadJob(inputs, runner, window, progress, model).Run(); }

    // The run leaves this listing behind, and answers `failure` when there is one.
    void ListingRunLeaves(const QByteArray &listing, const std::optional<QString> &failure = std::nullopt)
    {
        runner.onRun = [this, listing, failure](const FakeChildRunner::Run &) {
            if (!listing.isNull())
                WriteFile(inputs.contentsFile, listing);
            return failure;
        };
    }

    QTemporaryDir root;
    LoadInputs inputs;
    FakeChildRunner runner;
    RecordingJobWindow window;
    RecordingProgress progress;
    ContentTreeModel model;
};

const QStringList kOldTree{QStringLiteral("res"), QStringLiteral("res/old")};

} // namespace

class TestLoadJob : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        Collation::SetLocale("C");
        ApplyProgramTexts(1);
    }

    // The unpacker lists the packages into the listing file (on Windows through the script
    // beside the program), and the listing becomes the tree, busy mode entered afresh for it.
    // An unpacker without the long listing is asked for it first, and then for the short one.
    void listsThenLoads()
    {
        Scene scene;
        scene.ListingRunLeaves("gui/b.xml\r\ngui/a.xml\r\n");

        LoadJob job(scene.inputs, scene.runner, scene.window, scene.progress, scene.model);
        QCOMPARE(job.Run(), LoadEnd::TreeReplaced);
        QVERIFY(!job.TakeSnapshot());

        const ListingCommand longCommand =
            ListingScript::Command(scene.inputs.unpackerExe, scene.inputs.packDir, scene.inputs.contentsFile,
                                   scene.inputs.listingScript, u"-L"_qs)
                .Value();
        const ListingCommand command = ListingScript::Command(scene.inputs.unpackerExe, scene.inputs.packDir,
                                                              scene.inputs.contentsFile, scene.inputs.listingScript)
                                           .Value();
        QCOMPARE(scene.runner.runs.size(), 2);
        QCOMPARE(scene.runner.runs[0].arguments, longCommand.arguments);
        QCOMPARE(scene.runner.runs[1].program, command.program);
        QCOMPARE(scene.runner.runs[1].arguments, command.arguments);
        QCOMPARE(scene.runner.runs[1].outputFile, command.outputFile);
#ifdef Q_OS_WIN
        QFile script(scene.inputs.listingScript);
        QVERIFY(script.open(QIODevice::ReadOnly));
        QCOMPARE(script.readAll(), command.script);
#else
        QCOMPARE(command.program, scene.inputs.unpackerExe);
        QCOMPARE(command.arguments, (QStringList{u"-l"_qs, scene.inputs.packDir}));
        QCOMPARE(command.outputFile, scene.inputs.contentsFile);
        QVERIFY(!QFile::exists(scene.inputs.listingScript));
#endif
        const QString run = u"run "_qs + command.arguments.constLast();
        QCOMPARE(scene.window.log, (QStringList{u"busy"_qs, run, run, u"busy"_qs, u"idle"_qs}));
        QCOMPARE(PreOrderPaths(scene.model.Tree()),
                 (QStringList{u"res"_qs, u"res/gui"_qs, u"res/gui/a.xml"_qs, u"res/gui/b.xml"_qs}));
        QVERIFY(!QFile::exists(scene.inputs.contentsFile));
    }

    // An unpacker with the long listing is run once: the tree comes from its paths, and the
    // job hands over its snapshot.
    void longListingIsOneRun()
    {
        Scene scene;
        scene.ListingRunLeaves("\xEF\xBB\xBF"
                               "7\t0000000a\tgui/b.xml\r\n"
                               "3\t0000000b\tgui/a.xml\r\n");

        LoadJob job(scene.inputs, scene.runner, scene.window, scene.progress, scene.model);
        QCOMPARE(job.Run(), LoadEnd::TreeReplaced);

        QCOMPARE(scene.runner.runs.size(), 1);
        QCOMPARE(scene.window.log.size(), 4); // busy, the run, busy, idle
        QCOMPARE(PreOrderPaths(scene.model.Tree()),
                 (QStringList{u"res"_qs, u"res/gui"_qs, u"res/gui/a.xml"_qs, u"res/gui/b.xml"_qs}));
        const std::optional<PackageSnapshot> snapshot = job.TakeSnapshot();
        QVERIFY(snapshot);
        QCOMPARE(snapshot->Count(), 2);
        QCOMPARE(snapshot->Entries()[0].size, quint64(7));
        QVERIFY(!QFile::exists(scene.inputs.contentsFile));
    }

    void unpackerWithoutLongListingIsAskedOnce_data()
    {
        QTest::addColumn<QByteArray>("listing"); // what every run leaves, whatever it is asked
        QTest::addColumn<QString>("failure");    // what every run answers; empty for success
        QTest::addColumn<bool>("resized");       // the unpacker's file gets a new size, else a new time
        QTest::addColumn<QList<int>>("runs");    // per load: two loads, the change, two loads
        QTest::newRow("without -L, then a new size")
            << QByteArray("gui/a.xml\r\n") << QString() << true << QList<int>{2, 1, 2, 1};
        QTest::newRow("without -L, then a new time")
            << QByteArray("gui/a.xml\r\n") << QString() << false << QList<int>{2, 1, 2, 1};
        // A load that failed tells nothing about -L.
        QTest::newRow("-l fails too") << QByteArray() << u"Exit status 1 zelqunpack"_qs << true
                                      << QList<int>{2, 2, 2, 2};
        QTest::newRow("with -L") << QByteArray("\xEF\xBB\xBF"
                                               "3\t0000000b\tgui/a.xml\r\n")
                                 << QString() << true << QList<int>{1, 1, 1, 1};
    }

    // An unpacker that gives no long listing but loads with the short one is asked for -L once;
    // later loads run only the short listing, until the unpacker's file changes.
    void unpackerWithoutLongListingIsAskedOnce()
    {
        QFETCH(QByteArray, listing);
        QFETCH(QString, failure);
        QFETCH(bool, resized);
        QFETCH(QList<int>, runs);
        Scene scene;
        scene.ListingRunLeaves(listing, failure.isEmpty() ? std::nullopt : std::optional<QString>(failure));
        QList<int> runsPerLoad;
        const auto load = [&scene, &runsPerLoad] {
            const qsizetype before = scene.runner.runs.size();
            scene.Run();
            runsPerLoad.append(int(scene.runner.runs.size() - before));
        };

        load();
        load();
        QFile unpacker(scene.inputs.unpackerExe);
        if (resized) {
            WriteFile(scene.inputs.unpackerExe, "a newer unpacker");
        } else {
            const QDateTime modified = QFileInfo(unpacker).lastModified();
            QVERIFY(unpacker.open(QIODevice::ReadWrite));
            QVERIFY(unpacker.setFileTime(modified.addSecs(-60), QFileDevice::FileModificationTime));
            unpacker.close();
        }
        load();
        load();

        QCOMPARE(runsPerLoad, runs);
    }

    void failuresKeepTheTree_data()
    {
        QTest::addColumn<QByteArray>("listing"); // what the run leaves; null for nothing
        QTest::addColumn<QString>("failure");    // what the run answers; empty for success
        QTest::addColumn<QString>("message");    // %1 stands for the listing file
        QTest::addColumn<bool>("loadStarted");
        QTest::newRow("the run failed, its listing is not loaded")
            << QByteArray("partial/x\n") << u"Segmentation fault zelqunpack"_qs << u"Segmentation fault zelqunpack"_qs
            << false;
        QTest::newRow("the run failed and said why in the listing")
            << QByteArray("[ERROR] no packages\r\n") << u"Exit status 1 zelqunpack"_qs << u"[ERROR] no packages"_qs
            << true;
        QTest::newRow("the run left no listing")
            << QByteArray() << QString() << SystemErrorText(ENOENT) + u" %1"_qs << true;
    }

    void failuresKeepTheTree()
    {
        QFETCH(QByteArray, listing);
        QFETCH(QString, failure);
        QFETCH(QString, message);
        QFETCH(bool, loadStarted);
        Scene scene;
        scene.ListingRunLeaves(listing, failure.isEmpty() ? std::nullopt : std::optional<QString>(failure));

        QCOMPARE(scene.Run(), LoadEnd::TreeKept);

        // The long listing is asked for first, and then the short one.
        const QString run = scene.window.log.value(1);
        QStringList log{u"busy"_qs, run, run};
        if (loadStarted)
            log.append(u"busy"_qs);
        log << u"message: "_qs + QString(message).replace(u"%1"_qs, scene.inputs.contentsFile) << u"idle"_qs;
        QCOMPARE(scene.window.log, log);
        QCOMPARE(PreOrderPaths(scene.model.Tree()), kOldTree);
        QVERIFY(!QFile::exists(scene.inputs.contentsFile));
    }

#ifdef Q_OS_WIN
    // A program folder whose name the console's code page can't hold: a script naming the
    // unpacker with stand-in characters would run another program or none, so nothing runs
    // and the message names the path.
    void programFolderTheScriptCantHoldIsReported()
    {
        Scene scene;
        scene.inputs.unpackerExe = u"C:\\\u65E5\u672C\\zelqunpack.exe"_qs;

        QCOMPARE(scene.Run(), LoadEnd::TreeKept);

        QCOMPARE(scene.window.log,
                 (QStringList{u"busy"_qs, u"message: "_qs + SystemErrorText(EILSEQ) + u' ' + scene.inputs.unpackerExe,
                              u"idle"_qs}));
        QCOMPARE(PreOrderPaths(scene.model.Tree()), kOldTree);
        QVERIFY(!QFile::exists(scene.inputs.listingScript));
    }

    // Inside the script a missing unpacker only makes cmd end with 9009: the message says
    // what is missing.
    void missingUnpackerIsNamed()
    {
        Scene scene;
        QVERIFY(QFile::remove(scene.inputs.unpackerExe));
        scene.ListingRunLeaves("", u"Exit status 9009 "_qs + scene.inputs.unpackerExe);

        QCOMPARE(scene.Run(), LoadEnd::TreeKept);

        QCOMPARE(scene.window.log.value(scene.window.log.size() - 2),
                 u"message: "_qs + SystemErrorText(ENOENT) + u' ' + scene.inputs.unpackerExe);
        QCOMPARE(PreOrderPaths(scene.model.Tree()), kOldTree);
    }
#endif

    void pathsAreCheckedFirst_data()
    {
        QTest::addColumn<QString>("packDir");   // %1 stands for the scene's folder; empty: the scene's
        QTest::addColumn<QString>("unpackDir"); // the same
        QTest::addColumn<QString>("message");   // %1: the packages folder; empty: sPathError
        QTest::newRow("cyrillic packages folder") << u"%1/Игры"_qs << QString() << QString();
        QTest::newRow("cyrillic output folder, though the listing does not use it")
            << QString() << u"%1/вывод"_qs << QString();
        QTest::newRow("missing packages folder") << u"%1/gone"_qs << QString() << SystemErrorText(ENOENT) + u" %1"_qs;
    }

    void pathsAreCheckedFirst()
    {
        QFETCH(QString, packDir);
        QFETCH(QString, unpackDir);
        QFETCH(QString, message);
        Scene scene;
        if (!packDir.isEmpty())
            scene.inputs.packDir = packDir.arg(scene.root.path());
        if (!unpackDir.isEmpty())
            scene.inputs.unpackDir = unpackDir.arg(scene.root.path());

        QCOMPARE(scene.Run(), LoadEnd::TreeKept);

        const QString expected = message.isEmpty() ? sPathError : message.arg(scene.inputs.packDir);
        QCOMPARE(scene.window.log, QStringList{u"message: "_qs + expected});
        QVERIFY(scene.runner.runs.isEmpty());
        QVERIFY(!QFile::exists(scene.inputs.listingScript));
    }

    // The program quits while the listing runs: nothing is loaded and the window is left as
    // it is, for the program to end.
    void quitDuringTheListingLoadsNothing()
    {
        Scene scene;
        scene.runner.onRun = [&scene](const FakeChildRunner::Run &) -> std::optional<QString> {
            WriteFile(scene.inputs.contentsFile, "a\r\n");
            scene.runner.InterruptWaits();
            return std::nullopt;
        };

        QCOMPARE(scene.Run(), LoadEnd::Quit);

        QCOMPARE(scene.window.log.size(), 2);
        QCOMPARE(scene.window.log.constFirst(), u"busy"_qs);
        QCOMPARE(PreOrderPaths(scene.model.Tree()), kOldTree);
    }

    void cancelDuringAListingRunEndsTheJob_data()
    {
        QTest::addColumn<int>("cancelledRun");
        QTest::newRow("the long listing") << 1;
        QTest::newRow("the short listing") << 2;
    }

    // The listing is thrown away on Cancel: the run ends (the runner ends it), nothing more
    // runs, nothing is said and the tree stays.
    void cancelDuringAListingRunEndsTheJob()
    {
        QFETCH(int, cancelledRun);
        Scene scene;
        scene.runner.onRun = [&](const FakeChildRunner::Run &) -> std::optional<QString> {
            if (scene.runner.runs.size() == cancelledRun)
                scene.runner.CancelRuns();
            return std::nullopt;
        };

        QCOMPARE(scene.Run(), LoadEnd::TreeKept);

        QCOMPARE(scene.runner.runs.size(), cancelledRun);
        QCOMPARE(scene.window.log.constFirst(), u"busy"_qs);
        QCOMPARE(scene.window.log.mid(1 + cancelledRun), QStringList{u"idle"_qs});
        QCOMPARE(PreOrderPaths(scene.model.Tree()), kOldTree);
    }

    // Cancel while the listing file is read keeps the tree; the file goes all the same.
    void cancelDuringTheReadingKeepsTheTree()
    {
        Scene scene;
        scene.ListingRunLeaves("b\r\na\r\n");
        scene.progress.onEvents = [&scene] { scene.progress.cancelled = true; };

        QCOMPARE(scene.Run(), LoadEnd::TreeKept);

        QCOMPARE(scene.window.log.mid(3), (QStringList{u"busy"_qs, u"idle"_qs}));
        QCOMPARE(PreOrderPaths(scene.model.Tree()), kOldTree);
        QVERIFY(!QFile::exists(scene.inputs.contentsFile));
    }
};

QTEST_GUILESS_MAIN(TestLoadJob)
#include "tst_load_job.moc"
