/*
 * Checks how file locations are derived from the text of the executable's path alone.
 * DirectoryPart finds the folder, ReplaceExtension makes names that follow the program's own, and
 * ForExecutable has to give a full set of paths that agrees with both. The files need not exist,
 * and no application object is created.
 */
#include <QTest>

#include "program_paths.h"

using namespace zelq;

class TestProgramPaths : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void directoryPart_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("directory");
        QTest::newRow("program in a folder") << QStringLiteral("/opt/zelq/zelq-unpacker-gui") << QStringLiteral("/opt/zelq");
        // The root keeps its separator, because an empty result stands for a path without any
        // folder, as in the last row.
        QTest::newRow("program in the root") << QStringLiteral("/zelq-unpacker-gui") << QStringLiteral("/");
        // A single separator before the name is dropped, as in the first row, but two in a row
        // both stay.
        QTest::newRow("doubled separator kept") << QStringLiteral("/opt//gui") << QStringLiteral("/opt//");
        QTest::newRow("no separator") << QStringLiteral("gui") << QString();
    }
    void directoryPart()
    {
        QFETCH(QString, path);
        QFETCH(QString, directory);
        QCOMPARE(DirectoryPart(path), directory);
    }

    void replaceExtension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("result");
        QTest::newRow("no extension") << QStringLiteral("/opt/zelq/zelq-unpacker-gui") << QStringLiteral("/opt/zelq/zelq-unpacker-gui.cfg");
        QTest::newRow("extension replaced") << QStringLiteral("/opt/zelq/gui.exe") << QStringLiteral("/opt/zelq/gui.cfg");
        // The dot in v1.2 comes before the last separator, so it starts no extension. Cutting
        // there would give /opt/v1.cfg.
        QTest::newRow("dot in a folder only") << QStringLiteral("/opt/v1.2/gui") << QStringLiteral("/opt/v1.2/gui.cfg");
        // Only .c is replaced; .b counts as part of the name.
        QTest::newRow("last dot wins") << QStringLiteral("/opt/a.b.c") << QStringLiteral("/opt/a.b.cfg");
    }
    void replaceExtension()
    {
        QFETCH(QString, path);
        QFETCH(QString, result);
        QCOMPARE(ReplaceExtension(path, QStringLiteral(".cfg")), result);
    }

    void derivedPaths()
    {
        // This program has no extension, so .cfg, .sh and .fv are appended to its whole name. The
        // remaining files and folders have fixed names below AppDir.
        const ProgramPaths paths = ProgramPaths::ForExecutable(QStringLiteral("/opt/zelq/zelq-unpacker-gui"));
        QCOMPARE(paths.AppDir, QStringLiteral("/opt/zelq"));
        QCOMPARE(paths.UnpackerExe, QStringLiteral("/opt/zelq/zelqunpack"));
        QCOMPARE(paths.ContentsFile, QStringLiteral("/opt/zelq/zelq_packages_contents"));
        QCOMPARE(paths.ConfigFile, QStringLiteral("/opt/zelq/zelq-unpacker-gui.cfg"));
        QCOMPARE(paths.ListingScript, QStringLiteral("/opt/zelq/zelq-unpacker-gui.sh"));
        QCOMPARE(paths.UnpackListFile, QStringLiteral("/opt/zelq/zelq-unpacker-gui.fv"));
        QCOMPARE(paths.DefaultPackDir, QStringLiteral("/opt/zelq/res_packages"));
        QCOMPARE(paths.DefaultUnpackDir, QStringLiteral("/opt/zelq/res_unpack"));
        QCOMPARE(paths.DefaultCompDir, QStringLiteral("/opt/zelq/res_unpack/tmp"));
    }

    void programInTheRootDoublesTheSeparator()
    {
        const ProgramPaths paths = ProgramPaths::ForExecutable(QStringLiteral("/gui"));
        QCOMPARE(paths.AppDir, QStringLiteral("/"));
        // AppDir is already a separator here and joining adds another. Linux resolves the doubled
        // one to the root as well, so the path still names the right file.
        QCOMPARE(paths.UnpackerExe, QStringLiteral("//zelqunpack"));
    }
};

QTEST_APPLESS_MAIN(TestProgramPaths)
#include "tst_program_paths.moc"
