// Where the program keeps its own files when it is started from a folder its user can't write
// (unzipped under "Program Files"): in the user's data folder, and only then.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "core/settings/own_files_place.h"
#include "file_bytes.h"
#include "unprivileged_access.h"

using namespace zelq;
using zelq::test::ReadFile;
using zelq::test::WriteFile;

namespace {

enum class OutputFolder { Missing, Writable, ReadOnly };

constexpr QFile::Permissions kEveryoneWrites(0x7777);
constexpr QFile::Permissions kEveryoneReads(0x5555);

// The paths a start of the program works with, in one list to compare.
QStringList AllOf(const ProgramPaths &paths)
{
    return {paths.AppDir,           paths.FilesBase,     paths.UnpackerExe,    paths.ContentsFile,
            paths.ConfigFile,       paths.ListingScript, paths.UnpackListFile, paths.DefaultPackDir,
            paths.DefaultUnpackDir, paths.DefaultCompDir};
}

} // namespace

Q_DECLARE_METATYPE(OutputFolder)

class TestOwnFilesPlace : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> root;
    QString programFolder;
    QString executable;
    QString dataFolder;

    // Why a folder can't be made unwritable for the user the test acts as; empty when it can.
    static QString WhyNoUnwritableFolder()
    {
#ifdef Q_OS_WIN
        return u"Windows has no permission bits that keep a folder's own user from writing into it"_qs;
#else
        if (!UnprivilegedAccess().PermissionsApply())
            return u"the superuser writes everywhere, and its file access can't be limited here"_qs;
        return {};
#endif
    }

    // The places decided at a start as an ordinary user, with the program's folder writable
    // for everyone or for nobody.
    OwnFilesPlace PlaceAtStart(bool programFolderWritable) const
    {
        QFile::setPermissions(programFolder, programFolderWritable ? kEveryoneWrites : kEveryoneReads);
        const UnprivilegedAccess access;
        return PlaceOwnFiles(executable, dataFolder);
    }

    QStringList ProgramFolderEntries() const
    {
        return QDir(programFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

private Q_SLOTS:
    void init()
    {
        root = std::make_unique<QTemporaryDir>();
        // Everyone may make folders here, as in a user's home.
        QVERIFY(QFile::setPermissions(root->path(), kEveryoneWrites));
        programFolder = root->filePath(u"Program Files/ZELQ Tools"_qs);
        QVERIFY(QDir().mkpath(programFolder));
#ifdef Q_OS_WIN
        executable = programFolder + u"/zelq-unpacker-gui.exe"_qs;
#else
        executable = programFolder + u"/zelq-unpacker-gui"_qs;
#endif
        QVERIFY(WriteFile(executable, "the program"));
        QVERIFY(QDir(programFolder).mkpath(u"res_packages"_qs));
        dataFolder = root->filePath(u"home/.local/share/ZELQ UNPACKER GUI"_qs);
    }

    void cleanup()
    {
        // Made removable again for a test that runs as its owner.
        QFile::setPermissions(programFolder, kEveryoneWrites);
        QFile::setPermissions(programFolder + u"/res_unpack"_qs, kEveryoneWrites);
        QFile::setPermissions(root->filePath(u"home"_qs), kEveryoneWrites);
        root.reset();
    }

    // A folder that takes files is left as it always was: nothing moves, nothing is made
    // elsewhere, and the try leaves nothing behind.
    void writableProgramFolderKeepsItsFiles()
    {
        const QStringList before = ProgramFolderEntries();

        const OwnFilesPlace place = PlaceAtStart(true);

        QCOMPARE(AllOf(place.paths), AllOf(ProgramPaths::ForExecutable(executable)));
        QCOMPARE(place.dataFolder, QString());
        QVERIFY(!place.firstUse);
        QVERIFY(!QFileInfo::exists(dataFolder));
        QCOMPARE(ProgramFolderEntries(), before);
    }

    void unwritableProgramFolderKeepsItsFilesInTheDataFolder_data()
    {
        QTest::addColumn<OutputFolder>("outputFolder");
        QTest::addColumn<bool>("outputMoves");
        QTest::newRow("no output folder") << OutputFolder::Missing << true;
        QTest::newRow("writable output folder") << OutputFolder::Writable << false;
        QTest::newRow("read-only output folder") << OutputFolder::ReadOnly << true;
    }

    void unwritableProgramFolderKeepsItsFilesInTheDataFolder()
    {
        if (const QString why = WhyNoUnwritableFolder(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QFETCH(OutputFolder, outputFolder);
        QFETCH(bool, outputMoves);
        const QString output = programFolder + u"/res_unpack"_qs;
        if (outputFolder != OutputFolder::Missing) {
            QVERIFY(QDir().mkpath(output));
            QVERIFY(QFile::setPermissions(output,
                                          outputFolder == OutputFolder::Writable ? kEveryoneWrites : kEveryoneReads));
        }
        const QStringList before = ProgramFolderEntries();

        const OwnFilesPlace place = PlaceAtStart(false);

        const QString data = QDir::toNativeSeparators(dataFolder);
        ProgramPaths expected = ProgramPaths::ForExecutable(executable).WithOwnFilesIn(data);
        if (outputMoves) {
            expected.DefaultUnpackDir = QDir::toNativeSeparators(dataFolder + u"/res_unpack"_qs);
            expected.DefaultCompDir = QDir::toNativeSeparators(dataFolder + u"/res_unpack/tmp"_qs);
        }
        QCOMPARE(AllOf(place.paths), AllOf(expected));
        QCOMPARE(place.dataFolder, data);
        QVERIFY(place.firstUse);
        QVERIFY(QFileInfo(dataFolder).isDir());
        QCOMPARE(ProgramFolderEntries(), before);
    }

    // The user's settings and remembered list beside the program are still theirs: copied,
    // writable, into a data folder that has none, and never over the data folder's own.
    void usersFilesAreCopiedUnlessTheDataFolderHasItsOwn()
    {
        if (const QString why = WhyNoUnwritableFolder(); !why.isEmpty())
            QSKIP(qPrintable(why));
        const ProgramPaths beside = ProgramPaths::ForExecutable(executable);
        QVERIFY(WriteFile(beside.ConfigFile, "[Settings]\r\nUserLang=1\r\n"));
        QVERIFY(WriteFile(beside.UnpackListFile, "res\\gui\\*.*\r\n"));
        QVERIFY(QFile::setPermissions(beside.ConfigFile, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

        const OwnFilesPlace first = PlaceAtStart(false);

        QVERIFY(first.firstUse);
        QCOMPARE(ReadFile(first.paths.ConfigFile), QByteArray("[Settings]\r\nUserLang=1\r\n"));
        QCOMPARE(ReadFile(first.paths.UnpackListFile), QByteArray("res\\gui\\*.*\r\n"));
        {
            const UnprivilegedAccess access;
            QVERIFY(QFileInfo(first.paths.ConfigFile).isWritable());
        }

        QVERIFY(WriteFile(first.paths.ConfigFile, "[Settings]\r\nUserLang=0\r\n"));
        QVERIFY(QFile::remove(first.paths.UnpackListFile));
        const OwnFilesPlace second = PlaceAtStart(false);

        QVERIFY(!second.firstUse);
        QCOMPARE(AllOf(second.paths), AllOf(first.paths));
        QCOMPARE(ReadFile(second.paths.ConfigFile), QByteArray("[Settings]\r\nUserLang=0\r\n"));
        QCOMPARE(ReadFile(second.paths.UnpackListFile), QByteArray("res\\gui\\*.*\r\n"));
        QCOMPARE(ReadFile(beside.ConfigFile), QByteArray("[Settings]\r\nUserLang=1\r\n"));
    }

    // With no better place the files stay beside the program, and what fails there says so.
    void dataFolderThatCantBeMadeLeavesTheFilesBeside()
    {
        if (const QString why = WhyNoUnwritableFolder(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY(QDir().mkpath(root->filePath(u"home"_qs)));
        QVERIFY(QFile::setPermissions(root->filePath(u"home"_qs), kEveryoneReads));

        const OwnFilesPlace place = PlaceAtStart(false);

        QCOMPARE(AllOf(place.paths), AllOf(ProgramPaths::ForExecutable(executable)));
        QCOMPARE(place.dataFolder, QString());
        QVERIFY(!place.firstUse);
    }
};

QTEST_APPLESS_MAIN(TestOwnFilesPlace)
#include "tst_own_files_place.moc"
