#include "gui/window_look.h"

#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QWidget>

#include <algorithm>

#include "gui/window_font.h"

namespace zelq {

namespace {

// Room a title bar takes besides its text: the window icon, the buttons and the margins.
constexpr int kTitleBarFurniture = 120;

} // namespace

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

int TitleBarWidth(const QString &title)
{
    // Title bars mostly use a bold face of about the desktop's size.
    QFont font = DesktopFont();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title) + kTitleBarFurniture;
}

QString FitLabelLine(const QLabel *label, const QString &lead, const QString &tail)
{
    const QFontMetrics metrics = label->fontMetrics();
    const int room = label->contentsRect().width() - 2 * label->margin();
    QString line = lead + tail;
    // The advance of the joined text may differ by a pixel from the sum of its parts.
    for (int tailRoom = room - metrics.horizontalAdvance(lead); metrics.horizontalAdvance(line) > room && tailRoom > 0;
         tailRoom -= std::max(1, metrics.horizontalAdvance(line) - room))
        line = lead + metrics.elidedText(tail, Qt::ElideMiddle, tailRoom);
    return line;
}

void KeepAboveProgramWindows(QWidget *window) { window->setWindowFlag(Qt::WindowStaysOnTopHint); }

void IdentifyProgram()
{
    QIcon icon;
    for (const int size : {16, 32, 48, 256})
        icon.addFile(QStringLiteral(":/icon/program_icon_%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    // The name only: a display name would be appended by Qt to every window title that does
    // not already end with it, and each title bar is to read exactly its caption.
    QApplication::setApplicationName(QStringLiteral("ZELQ UNPACKER GUI"));
}

} // namespace zelq
