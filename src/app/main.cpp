#include <QApplication>
#include <QTimer>

#include "core/base/worker_thread.h"
#include "core/merge/background_removal.h"
#include "gui/brx_main.h"
#include "gui/window_font.h"
#include "gui/window_look.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    zelq::IdentifyProgram();
    zelq::UseProgramFontEverywhere();

    zelq::TF_Main mainWindow(QApplication::applicationFilePath());
    // Start-up runs inside the event loop: closing the window during a start-up job then ends
    // the program as it does at any other time.
    QTimer::singleShot(0, &mainWindow, [&mainWindow] {
        if (!mainWindow.FormCreate())
            QApplication::exit(1);
    });
    const int exitCode = QApplication::exec();
    // A temporary tree may still be being removed; it is not left half done.
    zelq::WaitForBackgroundRemovals();
    return exitCode;
}
