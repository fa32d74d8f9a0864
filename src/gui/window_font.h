#pragma once

#include <QFont>

namespace zelq {

// Tahoma 8 pt at 96 dpi (11 pixels high), or the platform's sans font at that height. Where
// the system has no Tahoma, the free Tahoma of Debian's fonts-wine (same metrics, Latin and
// Cyrillic, regular and bold) is registered with the program the first time.
QFont ProgramFont();

} // namespace zelq
