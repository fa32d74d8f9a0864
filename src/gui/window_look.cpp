#include "window_look.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace zelq {

QFont ProgramFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setPixelSize(11);
    return font;
}

void ApplyWindowLook(QWidget *window, Qt::WindowFlags titleButtons)
{
    window->setFont(ProgramFont());
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, Qt::white);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->setFixedSize(window->size());
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | titleButtons);
}

void KeepAboveProgramWindows(QWidget *window) { window->setWindowFlag(Qt::WindowStaysOnTopHint); }

void NameProgram()
{
    // The name only: a display name would be appended by Qt to every window title that does
    // not already end with it, and each title bar is to read exactly its caption.
    QApplication::setApplicationName(QStringLiteral("ZELQ UNPACKER GUI"));
}

} // namespace zelq
