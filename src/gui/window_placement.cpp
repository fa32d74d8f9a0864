#include "gui/window_placement.h"

#include <QEvent>
#include <QRect>
#include <QWidget>

namespace zelq {

namespace {

void MoveFrameCentreTo(QWidget *window, const QRect &area)
{
    // A window's position is that of its frame.
    window->move(area.center() - QRect({}, window->frameGeometry().size()).center());
}

const char *const kWatcherName = "zelqCentreWhenFramed";

bool FrameKnown(const QWidget *window) { return window->frameGeometry() != window->geometry(); }

// Centres a window again when the window manager has framed it: its client area then moves
// into the frame, and the frame's size is known.
class CentreWhenFramed final : public QObject {
public:
    CentreWhenFramed(QWidget *window, const QRect &area) : QObject(window), window_(window), area_(area)
    {
        setObjectName(QString::fromLatin1(kWatcherName));
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != window_)
            return false;
        // Some systems (Windows) know the frame when the window is shown, before it appears;
        // under X11 its client area moves when the window manager has framed it.
        const bool framed = (event->type() == QEvent::Show || event->type() == QEvent::Move) && window_->isVisible()
                            && FrameKnown(window_);
        if (event->type() == QEvent::Hide) {
            deleteLater();
        } else if (framed) {
            window_->removeEventFilter(this);
            MoveFrameCentreTo(window_, area_);
            deleteLater();
        }
        return false;
    }

private:
    QWidget *window_;
    QRect area_;
};

} // namespace

void CentreOn(QWidget *window, const QRect &area)
{
    // Only the last place asked for counts.
    delete window->findChild<QObject *>(QString::fromLatin1(kWatcherName), Qt::FindDirectChildrenOnly);
    MoveFrameCentreTo(window, area);
    if (!window->isVisible() && !FrameKnown(window))
        new CentreWhenFramed(window, area);
}

} // namespace zelq
