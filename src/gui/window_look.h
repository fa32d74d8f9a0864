#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace zelq {

// The look every window of the program shares: the program font, a white background, a
// fixed size and no maximise button.
void ApplyWindowLook(QWidget *window, Qt::WindowFlags titleButtons);

// The width a window needs for its title bar to show `title` whole, beside the title bar's
// icon and buttons.
int TitleBarWidth(const QString &title);

// `lead` followed by `tail`, with the middle of `tail` replaced by "…" where the whole would
// not fit on the label's one line; the label's own clipping would cut it mid-word instead.
QString FitLabelLine(const QLabel *label, const QString &lead, const QString &tail);

// Windows that ask the user something (message, input and folder boxes, the settings window)
// open above every window of the program, the topmost new files window included: under it
// they would block the program unseen.
void KeepAboveProgramWindows(QWidget *window);

// Gives the application its name and icon for the desktop: window class, task bar,
// accessibility, and the title of the program's message boxes. Window titles stay exactly
// their captions.
void IdentifyProgram();

} // namespace zelq
