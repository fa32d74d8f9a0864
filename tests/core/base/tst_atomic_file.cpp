#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "core/base/atomic_file.h"
#include "core/base/system_error_text.h"
#include "core/text/interface_texts.h"
#include "file_bytes.h"
#include "symbolic_link.h"

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

using namespace zelq;
using zelq::test::ReadFile;
using zelq::test::WriteFile;

namespace {

// Every way of writing a file: the program's own, the user's through links, and in place.
QList<Result<>> WrittenEveryWay(const QString &path, const QByteArray &bytes)
{
    return {WriteFileAtomically(path, bytes), WriteFileAtomicallyThroughLink(path, bytes),
            ReplaceFileContents(path, bytes)};
}

} // namespace

class TestAtomicFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ApplyProgramTexts(1); }

    // The system's own words and the path, not a library's ("Filename refers to a directory").
    void folderInTheFilesPlace()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"gui.sh"_qs);
        QVERIFY(QDir().mkdir(path));
        for (const Result<> &written : WrittenEveryWay(path, "x")) {
            QVERIFY(!written.Ok());
            QCOMPARE(written.Error(), u"Is a directory "_qs + path);
        }
    }

    // One of the program's own files: a link in its place is replaced, what it led to is left.
    void linkInTheProgramsFilePlaceIsReplaced()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(u"user.txt"_qs);
        const QString link = dir.filePath(u"gui.snapshot"_qs);
        QVERIFY(WriteFile(target, "the user's"));
        PLANT_LINK(target, link);

        QVERIFY(WriteFileAtomically(link, "new").Ok());
        QVERIFY(!QFileInfo(link).isSymLink());
        QCOMPARE(ReadFile(link), QByteArray("new"));
        QCOMPARE(ReadFile(target), QByteArray("the user's"));
    }

    void specialFileIsLeftAndNamed_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("message"); // %1 the path
#ifdef Q_OS_WIN
        QSKIP("Windows has no named pipes or devices among the files of a folder");
#else
        QTest::newRow("named pipe") << int(S_IFIFO) << u"%1 is a named pipe, not a file."_qs;
        QTest::newRow("device") << int(S_IFCHR) << u"%1 is a device, not a file."_qs;
        QTest::newRow("socket") << int(S_IFSOCK) << u"%1 is not a regular file."_qs;
#endif
    }

    // Writing into a named pipe would wait for a reader for good; none of these is replaced,
    // however the file is written.
    void specialFileIsLeftAndNamed()
    {
#ifndef Q_OS_WIN
        QFETCH(int, type);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"gui.snapshot"_qs);
        if (::mknod(QFile::encodeName(path).constData(), mode_t(type) | 0666, makedev(1, 3)) != 0)
            QSKIP(qPrintable(u"no such entry can be made here: "_qs + QString::fromLocal8Bit(std::strerror(errno))));
        for (const Result<> &written : WrittenEveryWay(path, "x")) {
            QVERIFY(!written.Ok());
            QCOMPARE(written.Error(), message.arg(path));
        }
        struct stat status {};
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &status), 0);
        QCOMPARE(int(status.st_mode & S_IFMT), type);
#endif
    }

    // A file its owner made read-only is not replaced, also where the system would allow it
    // (the tests may run as root).
    void readOnlyFileIsNotReplaced()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"gui.cfg"_qs);
        QVERIFY(WriteFile(path, "old"));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        for (const Result<> &written : WrittenEveryWay(path, "new")) {
            QVERIFY(!written.Ok());
            QCOMPARE(written.Error(), SystemErrorText(EACCES) + u' ' + path);
        }
        QCOMPARE(ReadFile(path), QByteArray("old"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(), 1);
    }

    void replacedFileKeepsItsPermissionsAndLinks()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(u"real.cfg"_qs);
        const QString link = dir.filePath(u"gui.cfg"_qs);
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old");
        file.close();
#ifndef Q_OS_WIN // Windows files have no permission bits
        const QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        QVERIFY(file.setPermissions(permissions));
#endif
        PLANT_LINK(target, link);

        QVERIFY(WriteFileAtomicallyThroughLink(link, "new").Ok());
        QCOMPARE(QFileInfo(link).symLinkTarget(), target);
        QCOMPARE(ReadFile(target), QByteArray("new"));
#ifndef Q_OS_WIN                                                    // Windows files have no permission bits
        QCOMPARE(QFile::permissions(target) & 0xF0FF, permissions); // without the "user" bits
#endif
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "tst_atomic_file.moc"
