#pragma once

class QRect;
class QWidget;

namespace zelq {

// Moves `window` so that its centre is the centre of `area` (global coordinates): the screen's
// free area for the main window, the owner's geometry for the windows it opens.
void CentreOn(QWidget *window, const QRect &area);

} // namespace zelq
