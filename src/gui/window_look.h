#pragma once

#include <QFont>

class QWidget;

namespace zelq {

// Tahoma 8 pt at 96 dpi (11 pixels high), or the platform's sans font at that height.
QFont ProgramFont();

// The look every window of the program shares: the program font, a white background, a
// fixed size and no maximise button.
void ApplyWindowLook(QWidget *window, Qt::WindowFlags titleButtons);

} // namespace zelq
