#include "window_look.h"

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

} // namespace zelq
