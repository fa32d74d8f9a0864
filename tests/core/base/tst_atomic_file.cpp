#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "core/base/atomic_file.h"
#include "symbolic_link.h"

using namespace zelq;

namespace {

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
#ifndef Q_OS_WIN // Windows files have no permission bits
        const QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        QVERIFY(file.setPermissions(permissions));
#endif
        PLANT_LINK(target, link);

        QVERIFY(WriteFileAtomically(link, "new").Ok());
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
