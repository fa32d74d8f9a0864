/*
 * Checks how a file's contents are replaced: the error when a folder has the file's name, and the
 * write through a symbolic link, which must change the file behind the link and leave the link in
 * place. Each test works in its own temporary folder. How the link is made, and whether
 * permissions are compared, depends on the platform.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <system_error>

#include "atomic_file.h"

using namespace zelq;

namespace {

// A file that can't be opened gives the same empty array as an empty file, so it suits checks
// against contents that aren't empty.
QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestAtomicFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The system's own words and the path, not a library's ("Filename refers to a directory").
    void folderInTheFilesPlace()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"gui.sh"_qs);
        QVERIFY(QDir().mkdir(path));
        for (const Result<> &written : {WriteFileAtomically(path, "x"), ReplaceFileContents(path, "x")}) {
            QVERIFY(!written.Ok());
            QCOMPARE(written.Error(), u"Is a directory "_qs + path);
        }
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
#ifdef Q_OS_WIN
        // A symbolic link of the file system; QFile::link would make a shortcut file.
        std::error_code error;
        std::filesystem::create_symlink(target.toStdU16String(), link.toStdU16String(), error);
        if (error)
            QSKIP(qPrintable(u"symbolic links need a privilege this account lacks: "_qs
                             + QString::fromStdString(error.message())));
#else
        const QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        QVERIFY(file.setPermissions(permissions));
        QVERIFY(QFile::link(target, link));
#endif

        QVERIFY(WriteFileAtomically(link, "new").Ok());
        QCOMPARE(QFileInfo(link).symLinkTarget(), target);
        QCOMPARE(ReadFile(target), QByteArray("new"));
#ifndef Q_OS_WIN                                                    // Windows files have no permission bits
        // Qt also reports the rights of the current user, in the digit 0x0F00. For the owner that
        // gives 0x6640 here, and the mask leaves the 0x6040 that was set.
        QCOMPARE(QFile::permissions(target) & 0xF0FF, permissions); // without the "user" bits
#endif
        // The two are real.cfg and gui.cfg; a temporary file left behind, even a hidden one, would
        // make three.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "tst_atomic_file.moc"
