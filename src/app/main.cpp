#include <QApplication>

#include "brx_main.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Also the message boxes' caption. No display name: the window system would append it to
    // every window's caption ("... by Morvane - ZELQ UNPACKER GUI").
    QApplication::setApplicationName(QStringLiteral("ZELQ UNPACKER GUI"));

    zelq::TF_Main mainWindow(QApplication::applicationFilePath());
    if (!mainWindow.FormCreate())
        return 1;
    return QApplication::exec();
}
