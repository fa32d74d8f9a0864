#pragma once

#include <QFont>

class QWidget;

namespace zelq {

// Tahoma 8 pt at 96 dpi (11 pixels high), or the platform's sans font at that height.
QFont ProgramFont();

// The look every window of the program shares: the program font, a white background, a
// fixed size and no maximise button.
void ApplyWindowLook(QWidget *window, Qt::WindowFlags titleButtons);

// Windows that ask the user something (message, input and folder boxes, the settings window)
// open above every window of the program, the topmost new files window included: under it
// they would block the program unseen.
void KeepAboveProgramWindows(QWidget *window);

// Gives the application its name for the desktop: window class, task bar, accessibility,
// and the title of the program's message boxes. Window titles stay exactly their captions.
void NameProgram();

} // namespace zelq
