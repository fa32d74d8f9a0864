#pragma once

class QRect;
class QWidget;

namespace zelq {

// Moves `window` so that the centre of its frame, title bar included, is the centre of `area`
// (global coordinates): the screen's free area for the main window, the owner's geometry for
// the windows it opens. Where the window manager frames a window only once it is shown (X11),
// the frame is not known yet: the window is then centred by its client area and centred again,
// once, as soon as its frame is known.
void CentreOn(QWidget *window, const QRect &area);

} // namespace zelq
