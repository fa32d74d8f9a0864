#include <QApplication>

#include "brx_main.h"
#include "worker_thread.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZELQ UNPACKER GUI"));
    QApplication::setApplicationDisplayName(QStringLiteral("ZELQ UNPACKER GUI"));

    zelq::TF_Main mainWindow(QApplication::applicationFilePath());
    if (!mainWindow.FormCreate())
        return 1;
    const int exitCode = QApplication::exec();
    // A temporary tree may still be being removed; it is not left half done.
    zelq::WaitForBackgroundRemovals();
    return exitCode;
}
