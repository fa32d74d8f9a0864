#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include "core/base/system_error_text.h"
#include "platform/desktop_file_manager.h"

using namespace zelq;

class TestFileManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Asking the file manager for what is not there is a failure with the system's text and
    // the path, before any file manager is started.
    void missingPathsAreNamed()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"gone"_qs);
        DesktopFileManager fileManager;
        QCOMPARE(fileManager.OpenFolder(folder).Error(), SystemErrorText(ENOENT) + u' ' + folder);
        const QString file = dir.filePath(u"gone.png"_qs);
        QCOMPARE(fileManager.RevealFile(file).Error(), SystemErrorText(ENOENT) + u' ' + file);
    }
};

QTEST_GUILESS_MAIN(TestFileManager)
#include "tst_file_manager.moc"
