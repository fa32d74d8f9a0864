/*
 * Pins how the program's paths are derived from the path of its executable: the directory is cut
 * off, extensions are swapped, ProgramPaths is filled in, the program's own files are moved to
 * another folder, and typed or default directories are chosen. The tests compare strings exactly
 * and create no files themselves. Q_OS_WIN selects one of two sets of expected values, so a change
 * to the derivation has to be made in both sets. Rows from a _data slot feed the slot of the same
 * name, in the order its columns were added.
 */
#include <QTest>

#include "core/settings/program_paths.h"

using namespace zelq;

class TestProgramPaths : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The separator before the file name is dropped, unless the directory is a root or another
    // separator stands right before it. So /opt/zelq/zelq-unpacker-gui gives /opt/zelq, while
    // /zelq-unpacker-gui gives / and /opt//gui gives /opt//.
    void directoryPart_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("directory");
#ifdef Q_OS_WIN
        QTest::newRow("program in a folder") << u"C:\\Tools\\Lister\\gui.exe"_qs << u"C:\\Tools\\Lister"_qs;
        QTest::newRow("program in a drive's root") << u"C:\\gui.exe"_qs << u"C:\\"_qs;
        QTest::newRow("doubled separator kept") << u"C:\\Tools\\\\gui.exe"_qs << u"C:\\Tools\\\\"_qs;
        QTest::newRow("drive-relative") << u"C:gui.exe"_qs << u"C:"_qs;
        // The last separator goes as usual; the leading pair that marks a network path stays.
        QTest::newRow("network share") << u"\\\\server\\share\\gui.exe"_qs << u"\\\\server\\share"_qs;
#else
        QTest::newRow("program in a folder")
            << QStringLiteral("/opt/zelq/zelq-unpacker-gui") << QStringLiteral("/opt/zelq");
        QTest::newRow("program in the root") << QStringLiteral("/zelq-unpacker-gui") << QStringLiteral("/");
        QTest::newRow("doubled separator kept") << QStringLiteral("/opt//gui") << QStringLiteral("/opt//");
#endif
        // A bare name has an empty directory, not "." and not the current folder.
        QTest::newRow("no separator") << QStringLiteral("gui") << QString();
    }
    void directoryPart()
    {
        QFETCH(QString, path);
        QFETCH(QString, directory);
        QCOMPARE(DirectoryPart(path), directory);
    }

    // The extension starts at the last dot of the file name itself. A name without a dot gets the
    // new extension appended, and of several extensions just the last is replaced: a.b.c becomes
    // a.b.cfg.
    void replaceExtension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("result");
#ifdef Q_OS_WIN
        QTest::newRow("extension replaced") << u"C:\\Tools\\gui.exe"_qs << u"C:\\Tools\\gui.cfg"_qs;
        // Looking for the last dot in the whole path would cut inside the folder name and give
        // C:\v1.cfg.
        QTest::newRow("dot in a folder only") << u"C:\\v1.2\\gui"_qs << u"C:\\v1.2\\gui.cfg"_qs;
        // The colon bounds the file name as a separator does, so the name here is gui.
        QTest::newRow("drive colon ends the name") << u"C:gui"_qs << u"C:gui.cfg"_qs;
        QTest::newRow("no extension") << u"C:\\Tools\\zelq-unpacker-gui"_qs << u"C:\\Tools\\zelq-unpacker-gui.cfg"_qs;
        QTest::newRow("last dot wins") << u"C:\\a.b.c"_qs << u"C:\\a.b.cfg"_qs;
#else
        QTest::newRow("no extension") << QStringLiteral("/opt/zelq/zelq-unpacker-gui")
                                      << QStringLiteral("/opt/zelq/zelq-unpacker-gui.cfg");
        QTest::newRow("extension replaced")
            << QStringLiteral("/opt/zelq/gui.exe") << QStringLiteral("/opt/zelq/gui.cfg");
        // Looking for the last dot in the whole path would cut inside the folder name and give
        // /opt/v1.cfg.
        QTest::newRow("dot in a folder only") << QStringLiteral("/opt/v1.2/gui") << QStringLiteral("/opt/v1.2/gui.cfg");
        QTest::newRow("last dot wins") << QStringLiteral("/opt/a.b.c") << QStringLiteral("/opt/a.b.cfg");
#endif
    }
    void replaceExtension()
    {
        QFETCH(QString, path);
        QFETCH(QString, result);
        // The new extension is passed with its dot.
        QCOMPARE(ReplaceExtension(path, QStringLiteral(".cfg")), result);
    }

    // The "user paths" option decides between the typed directories and the defaults.
    void chooseDirectories_data()
    {
        QTest::addColumn<bool>("userPath");
        QTest::addColumn<QString>("typedPackDir");
        QTest::addColumn<QString>("typedUnpackDir");
        QTest::addColumn<QString>("packDir");
        QTest::addColumn<QString>("unpackDir");
        const QString typedPack = u"/games/zelq/packages"_qs;
        const QString typedUnpack = u"/home/user/unpacked"_qs;
        QTest::newRow("user paths") << true << typedPack << typedUnpack << typedPack << typedUnpack;
        // With user paths on, an empty typed directory stays empty; it does not fall back to the
        // default.
        QTest::newRow("user paths, typed empty") << true << QString() << QString() << QString() << QString();
        QTest::newRow("defaults, whatever was typed")
            << false << typedPack << typedUnpack << u"/opt/zelq/res_packages"_qs << u"/opt/zelq/res_unpack"_qs;
    }
    void chooseDirectories()
    {
        QFETCH(bool, userPath);
        QFETCH(QString, typedPackDir);
        QFETCH(QString, typedUnpackDir);
        QFETCH(QString, packDir);
        QFETCH(QString, unpackDir);
        // Just the fields that the choice depends on are filled in; the other options and paths
        // keep their initial values.
        ProgramOptions options;
        options.userPath = userPath;
        options.packPath = typedPackDir;
        options.unpackPath = typedUnpackDir;
        ProgramPaths paths;
        paths.DefaultPackDir = u"/opt/zelq/res_packages"_qs;
        paths.DefaultUnpackDir = u"/opt/zelq/res_unpack"_qs;
        const JobDirectories chosen = ChooseDirectories(options, paths);
        QCOMPARE(chosen.packDir, packDir);
        QCOMPARE(chosen.unpackDir, unpackDir);
    }

#ifdef Q_OS_WIN
    // Qt gives the executable's path with forward slashes; the program's own paths have
    // backslashes, and the folder is the program's, not its drive.
    void derivedPaths_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::newRow("backslashes") << u"C:\\Tools\\Lister\\zelq-unpacker-gui.exe"_qs;
        QTest::newRow("forward slashes") << u"C:/Tools/Lister/zelq-unpacker-gui.exe"_qs;
    }
    void derivedPaths()
    {
        QFETCH(QString, executable);
        // Two kinds of names are expected. The settings, script and list files take the
        // executable's name with another extension, while the unpacker, the contents file and the
        // default folders have fixed names inside AppDir. Renaming the executable therefore
        // changes the first kind only.
        const ProgramPaths paths = ProgramPaths::ForExecutable(executable);
        QCOMPARE(paths.AppDir, u"C:\\Tools\\Lister"_qs);
        QCOMPARE(paths.FilesBase, u"C:\\Tools\\Lister\\zelq-unpacker-gui.exe"_qs);
        QCOMPARE(paths.UnpackerExe, u"C:\\Tools\\Lister\\zelqunpack.exe"_qs);
        QCOMPARE(paths.ContentsFile, u"C:\\Tools\\Lister\\zelq_packages_contents"_qs);
        QCOMPARE(paths.ConfigFile, u"C:\\Tools\\Lister\\zelq-unpacker-gui.cfg"_qs);
        QCOMPARE(paths.ListingScript, u"C:\\Tools\\Lister\\zelq-unpacker-gui.bat"_qs);
        QCOMPARE(paths.UnpackListFile, u"C:\\Tools\\Lister\\zelq-unpacker-gui.fv"_qs);
        QCOMPARE(paths.DefaultPackDir, u"C:\\Tools\\Lister\\res_packages"_qs);
        QCOMPARE(paths.DefaultUnpackDir, u"C:\\Tools\\Lister\\res_unpack"_qs);
        QCOMPARE(paths.DefaultCompDir, u"C:\\Tools\\Lister\\res_unpack\\tmp"_qs);
    }

    void programInTheRootDoublesTheSeparator()
    {
        const ProgramPaths paths = ProgramPaths::ForExecutable(u"C:/gui.exe"_qs);
        QCOMPARE(paths.AppDir, u"C:\\"_qs);
        QCOMPARE(paths.UnpackerExe, u"C:\\\\zelqunpack.exe"_qs);
        // A single separator here, since this name comes from the executable's path with the
        // extension swapped, not from a join with AppDir.
        QCOMPARE(paths.ConfigFile, u"C:\\gui.cfg"_qs);
    }

    // The program's own files move; what it only reads or runs, and the default folders, stay.
    void ownFilesInAnotherFolder()
    {
        // A program in a root is the harder start: its AppDir ends in a separator and the new
        // folder does not, yet each moved file must have exactly one separator before its name.
        const ProgramPaths beside = ProgramPaths::ForExecutable(u"C:/gui.exe"_qs);
        // The folder is given with forward slashes and expected back with backslashes.
        const ProgramPaths moved = beside.WithOwnFilesIn(u"C:/Users/Ann/AppData/Local/ZELQ UNPACKER GUI"_qs);
        const QString folder = u"C:\\Users\\Ann\\AppData\\Local\\ZELQ UNPACKER GUI"_qs;
        QCOMPARE(moved.FilesBase, folder + u"\\gui.exe"_qs);
        QCOMPARE(moved.ContentsFile, folder + u"\\zelq_packages_contents"_qs);
        QCOMPARE(moved.ConfigFile, folder + u"\\gui.cfg"_qs);
        QCOMPARE(moved.ListingScript, folder + u"\\gui.bat"_qs);
        QCOMPARE(moved.UnpackListFile, folder + u"\\gui.fv"_qs);
        QCOMPARE(moved.AppDir, beside.AppDir);
        QCOMPARE(moved.UnpackerExe, beside.UnpackerExe);
        QCOMPARE(moved.DefaultPackDir, beside.DefaultPackDir);
        QCOMPARE(moved.DefaultUnpackDir, beside.DefaultUnpackDir);
        QCOMPARE(moved.DefaultCompDir, beside.DefaultCompDir);
    }
#else
    // With no _data slot in this branch the test runs once. The executable has no extension, so
    // .cfg, .sh and .fv are appended to its full name, and the unpacker's name has no extension
    // either.
    void derivedPaths()
    {
        const ProgramPaths paths = ProgramPaths::ForExecutable(QStringLiteral("/opt/zelq/zelq-unpacker-gui"));
        QCOMPARE(paths.AppDir, QStringLiteral("/opt/zelq"));
        QCOMPARE(paths.FilesBase, QStringLiteral("/opt/zelq/zelq-unpacker-gui"));
        QCOMPARE(paths.UnpackerExe, QStringLiteral("/opt/zelq/zelqunpack"));
        QCOMPARE(paths.ContentsFile, QStringLiteral("/opt/zelq/zelq_packages_contents"));
        QCOMPARE(paths.ConfigFile, QStringLiteral("/opt/zelq/zelq-unpacker-gui.cfg"));
        QCOMPARE(paths.ListingScript, QStringLiteral("/opt/zelq/zelq-unpacker-gui.sh"));
        QCOMPARE(paths.UnpackListFile, QStringLiteral("/opt/zelq/zelq-unpacker-gui.fv"));
        QCOMPARE(paths.DefaultPackDir, QStringLiteral("/opt/zelq/res_packages"));
        QCOMPARE(paths.DefaultUnpackDir, QStringLiteral("/opt/zelq/res_unpack"));
        QCOMPARE(paths.DefaultCompDir, QStringLiteral("/opt/zelq/res_unpack/tmp"));
    }

    // AppDir is / and the join adds another separator, hence //zelqunpack. The doubled form is
    // expected as it stands.
    void programInTheRootDoublesTheSeparator()
    {
        const ProgramPaths paths = ProgramPaths::ForExecutable(QStringLiteral("/gui"));
        QCOMPARE(paths.AppDir, QStringLiteral("/"));
        QCOMPARE(paths.UnpackerExe, QStringLiteral("//zelqunpack"));
    }

    // The program's own files move; what it only reads or runs, and the default folders, stay.
    void ownFilesInAnotherFolder()
    {
        // AppDir ends in a separator here and the new folder does not; the moved files still get
        // one separator before their names.
        const ProgramPaths beside = ProgramPaths::ForExecutable(QStringLiteral("/gui"));
        const ProgramPaths moved = beside.WithOwnFilesIn(QStringLiteral("/home/ann/.local/share/ZELQ UNPACKER GUI"));
        const QString folder = QStringLiteral("/home/ann/.local/share/ZELQ UNPACKER GUI");
        QCOMPARE(moved.FilesBase, folder + u"/gui"_qs);
        QCOMPARE(moved.ContentsFile, folder + u"/zelq_packages_contents"_qs);
        QCOMPARE(moved.ConfigFile, folder + u"/gui.cfg"_qs);
        QCOMPARE(moved.ListingScript, folder + u"/gui.sh"_qs);
        QCOMPARE(moved.UnpackListFile, folder + u"/gui.fv"_qs);
        QCOMPARE(moved.AppDir, beside.AppDir);
        QCOMPARE(moved.UnpackerExe, beside.UnpackerExe);
        QCOMPARE(moved.DefaultPackDir, beside.DefaultPackDir);
        QCOMPARE(moved.DefaultUnpackDir, beside.DefaultUnpackDir);
        QCOMPARE(moved.DefaultCompDir, beside.DefaultCompDir);
    }
#endif
};

QTEST_APPLESS_MAIN(TestProgramPaths)
#include "tst_program_paths.moc"
