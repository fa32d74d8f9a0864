#pragma once

#include <QFont>

namespace zelq {

// Tahoma 8 pt at 96 dpi (11 pixels high), or the platform's sans font at that height. Where
// the system has no Tahoma, the free Tahoma of Debian's fonts-wine (same metrics, Latin and
// Cyrillic, regular and bold) is registered with the program the first time.
QFont ProgramFont();

// Makes the program font the application's, so that Qt's own message, input and folder
// boxes, menus and tooltips draw in it too instead of the platform's dialog font (which Qt
// can't resolve under Wine and draws in a serif face).
void UseProgramFontEverywhere();

// The desktop's own font, as the platform gave it before the program font took its place.
QFont DesktopFont();

} // namespace zelq
