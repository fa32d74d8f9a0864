#include <QApplication>

#include "brx_main.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZELQ UNPACKER GUI"));
    QApplication::setApplicationDisplayName(QStringLiteral("ZELQ UNPACKER GUI"));

    zelq::TF_Main mainWindow(QApplication::applicationFilePath());
    if (!mainWindow.FormCreate())
        return 1;
    return QApplication::exec();
}
