#include "gui/window_placement.h"

#include <QRect>
#include <QWidget>

namespace zelq {

void CentreOn(QWidget *window, const QRect &area) { window->move(area.center() - window->rect().center()); }

} // namespace zelq
