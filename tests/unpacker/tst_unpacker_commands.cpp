/*
 * Starts the built programs zelqunpack and zelqpack and checks what a caller sees: exit code,
 * standard output, standard error and the files written. initTestCase() prepares one small package
 * folder that the listing and extraction tests share, and nothing is cleared between tests. A test
 * that needs other packages or an untouched output path therefore uses its own name below the work
 * folder. The expected exit codes are 0 for success, 1 for a failed or empty run and 2 for a wrong
 * command line.
 */
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "test_packages.h"

// The executables as the program runs them: exit codes, and the listing's bytes.
class TestUnpackerCommands : public QObject {
    Q_OBJECT

    QTemporaryDir work_;

    QString Packages() const { return work_.filePath(QStringLiteral("packages")); }
    QString Output() const { return work_.filePath(QStringLiteral("out")); }

private Q_SLOTS:
    void initTestCase()
    {
        // If this fails, Qt Test runs none of the test functions, so a program that was not built
        // shows as one failure here and not as many further down.
        QVERIFY(QFile::exists(ProgramPath(QStringLiteral("zelqunpack"))));
        QVERIFY(QDir().mkpath(Packages()));
        // The last entry leads out of the res folder. It is there to be refused, so a run over
        // this package can give a warning and still succeed.
        QVERIFY(WriteTestPackage(Packages() + QStringLiteral("/a.pkg"),
                                 {FolderEntry("res/gui/"), FileEntry("res/gui/icon.png", "icon"),
                                  FileEntry("res/text/\xC3\x9C"
                                            "bersicht.txt",
                                            "text"),
                                  FileEntry("res/../evil.txt", "evil")}));
    }

    void listingHasMarkAndCrLf()
    {
        const ProgramRun run = RunProgram(QStringLiteral("zelqunpack"), {QStringLiteral("-l"), Packages()});
        QCOMPARE(run.exitCode, 0);
        // The refused entry is missing from standard output and is named on standard error only,
        // so the listing can be read without filtering out messages.
        QCOMPARE(run.out, QByteArray("\xEF\xBB\xBFgui/icon.png\r\ntext/\xC3\x9C"
                                     "bersicht.txt\r\n"));
        QVERIFY2(run.err.contains("warning") && run.err.contains("res/../evil.txt"), run.err.constData());
    }

    void listingFailure()
    {
        const QString missing = work_.filePath(QStringLiteral("missing"));
        const ProgramRun run = RunProgram(QStringLiteral("zelqunpack"), {QStringLiteral("-l"), missing});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.out.startsWith("\xEF\xBB\xBF[ERROR] "));
        // The path stands at the very end of the error line, directly before CR LF.
        QVERIFY(run.out.contains(QFile::encodeName(missing) + "\r\n"));
    }

    void extraction()
    {
        const ProgramRun run =
            RunProgram(QStringLiteral("zelqunpack"), {QStringLiteral("-x"), Packages(), QStringLiteral("-o"), Output(),
                                                      QStringLiteral("-I"), QStringLiteral("gui/*.*")});
        QCOMPARE(run.exitCode, 0);
        // This compares everything below the output folder, so it relies on no earlier test having
        // written there. Tests that extract into the same folder have to come after this one, as
        // Qt Test runs slots in the order of their declaration.
        QCOMPARE(FilesBelow(Output()), QStringList{QStringLiteral("res/gui/icon.png")});
        QCOMPARE(ReadWholeFile(Output() + QStringLiteral("/res/gui/icon.png")), QByteArray("icon"));
    }

    // Nothing to extract is said on standard error, with a non-zero exit code.
    void nothingExtracted_data()
    {
        QTest::addColumn<QStringList>("filterArguments");
        QTest::newRow("no match") << QStringList{QStringLiteral("-I"), QStringLiteral("maps/*.*")};
        // The first of these two rows passes an empty argument after -I, the second passes none.
        // Both count as a filter that selects nothing, exit code 1, and not as a wrong command
        // line, which would be 2.
        QTest::newRow("empty filter") << QStringList{QStringLiteral("-I"), QString()};
        QTest::newRow("nothing after -I") << QStringList{QStringLiteral("-I")};
    }

    void nothingExtracted()
    {
        QFETCH(QStringList, filterArguments);
        const QString output = work_.filePath(QStringLiteral("nothing"));
        const ProgramRun run =
            RunProgram(QStringLiteral("zelqunpack"),
                       QStringList{QStringLiteral("-x"), Packages(), QStringLiteral("-o"), output} + filterArguments);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("nothing extracted"), run.err.constData());
        // The rows share this output path, so each of them has to leave it uncreated.
        QVERIFY(!QFile::exists(output));
    }

    void extractionFailure()
    {
        const QString missing = work_.filePath(QStringLiteral("missing"));
        const ProgramRun run =
            RunProgram(QStringLiteral("zelqunpack"), {QStringLiteral("-x"), missing, QStringLiteral("-o"), Output(),
                                                      QStringLiteral("-I"), QStringLiteral("*.*")});
        QCOMPARE(run.exitCode, 1);
        // Extraction reports the failure on standard error, while the listing puts the same kind
        // of message on standard output.
        QVERIFY2(run.err.contains("packages folder not found"), run.err.constData());
    }

    void usage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        // Help that was asked for is a success; the same usage text after a wrong command line
        // comes with exit code 2.
        QTest::newRow("help") << QStringList{QStringLiteral("-h")} << 0;
        QTest::newRow("unknown option") << QStringList{QStringLiteral("-q")} << 2;
        QTest::newRow("no arguments") << QStringList() << 2;
        QTest::newRow("-x without -o") << QStringList{QStringLiteral("-x"), QStringLiteral("p"), QStringLiteral("-I"),
                                                      QStringLiteral("*.*")}
                                       << 2;
        QTest::newRow("-l without folder") << QStringList{QStringLiteral("-l")} << 2;
        QTest::newRow("both -l and -x") << QStringList{QStringLiteral("-l"), QStringLiteral("p"), QStringLiteral("-x"),
                                                       QStringLiteral("p")}
                                        << 2;
    }

    void usage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        const ProgramRun run = RunProgram(QStringLiteral("zelqunpack"), arguments);
        QCOMPARE(run.exitCode, exitCode);
        // The text goes to standard output when it was requested and to standard error when it
        // explains a mistake.
        QVERIFY((exitCode == 0 ? run.out : run.err).contains("Usage:"));
    }

    // A folder packed and listed again gives its files back.
    void packAndList()
    {
        const QString tree = work_.filePath(QStringLiteral("tree"));
        QVERIFY(QDir().mkpath(tree + QStringLiteral("/gui/Fonts")));
        // The empty folder must leave no trace in the listing, which names files only.
        QVERIFY(QDir().mkpath(tree + QStringLiteral("/empty")));
        QVERIFY(WriteWholeFile(tree + QStringLiteral("/gui/Fonts/Big.fnt"), "font"));
        QVERIFY(WriteWholeFile(tree + QStringLiteral("/main.lua"), "print()"));
        // The package gets a folder of its own, so the listing below holds nothing but the files
        // of this tree.
        const QString packages = work_.filePath(QStringLiteral("packed"));
        QVERIFY(QDir().mkpath(packages));
        const ProgramRun packing = RunProgram(QStringLiteral("zelqpack"),
                                              {QStringLiteral("pack"), tree, packages + QStringLiteral("/tree.pkg")});
        QCOMPARE(packing.exitCode, 0);
        const ProgramRun run = RunProgram(QStringLiteral("zelqunpack"), {QStringLiteral("-l"), packages});
        QCOMPARE(run.exitCode, 0);
        // The paths start below tree and without its name, and Fonts and Big.fnt keep their
        // capitals.
        QCOMPARE(run.out, QByteArray("\xEF\xBB\xBFgui/Fonts/Big.fnt\r\nmain.lua\r\n"));
        QCOMPARE(run.err, QByteArray());
    }

    // The demo set is the same at every build, a few hundred files in several packages, with a
    // patch package whose files win.
    void demoPackages()
    {
        const QString first = work_.filePath(QStringLiteral("demo1"));
        const QString second = work_.filePath(QStringLiteral("demo2"));
        QCOMPARE(RunProgram(QStringLiteral("zelqpack"), {QStringLiteral("demo"), first}).exitCode, 0);
        QCOMPARE(RunProgram(QStringLiteral("zelqpack"), {QStringLiteral("demo"), second}).exitCode, 0);
        const QStringList packages = QDir(first).entryList(QDir::Files);
        QVERIFY(packages.size() >= 3);
        // Whole files are compared, so a time stamp or an order of entries that changed between
        // the two runs would be noticed.
        for (const QString &package : packages)
            QCOMPARE(ReadWholeFile(first + QLatin1Char('/') + package),
                     ReadWholeFile(second + QLatin1Char('/') + package));

        const ProgramRun listing = RunProgram(QStringLiteral("zelqunpack"), {QStringLiteral("-l"), first});
        QCOMPARE(listing.exitCode, 0);
        QVERIFY(listing.out.count("\r\n") >= 200);
        // The CR LF in front ties the match to a whole line, so a longer path that ends in
        // gui/MainMenu.xml is not counted. Two lines mean that two packages hold the file.
        QCOMPARE(listing.out.count("\r\ngui/MainMenu.xml\r\n"), 2);

        const ProgramRun extraction =
            RunProgram(QStringLiteral("zelqunpack"), {QStringLiteral("-x"), first, QStringLiteral("-o"), Output(),
                                                      QStringLiteral("-I"), QStringLiteral("*.*")});
        QCOMPARE(extraction.exitCode, 0);
        // No output on standard error means that not one demo entry was refused or failed. The
        // files are not looked at, so what extraction() left in this folder does no harm.
        QCOMPARE(extraction.err, QByteArray());
    }
};

QTEST_APPLESS_MAIN(TestUnpackerCommands)
#include "tst_unpacker_commands.moc"
