#include "gui/window_mover.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace zelq {

namespace {

// Watches the surfaces of one window and arms its move; it lives as long as the window.
class DragSurfaces final : public QObject {
public:
    explicit DragSurfaces(QWidget *window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
            return false;
        // A press that a control lets through (a right press on a button, say) reaches the
        // surface below it as well; it is not a press on the surface.
        const auto &press = static_cast<const QMouseEvent &>(*event);
        if (!static_cast<QWidget *>(watched)->childAt(press.position().toPoint()))
            WindowMover::Arm(window_, press.globalPosition(), press.button());
        return false;
    }

private:
    QWidget *window_;
};

} // namespace

void WindowMover::MoveByDragging(QWidget *window, std::initializer_list<QWidget *> surfaces)
{
    auto *watcher = new DragSurfaces(window);
    for (QWidget *surface : surfaces)
        surface->installEventFilter(watcher);
}

WindowMover &WindowMover::Instance()
{
    static WindowMover mover;
    return mover;
}

void WindowMover::Arm(QWidget *window, QPointF pressedAt, Qt::MouseButton button)
{
    WindowMover &mover = Instance();
    mover.Disarm();
    mover.window_ = window;
    mover.pressedAt_ = pressedAt;
    mover.windowAtPress_ = window->pos();
    mover.button_ = button;
    qApp->installEventFilter(&mover);
}

void WindowMover::Disarm()
{
    qApp->removeEventFilter(this);
    window_ = nullptr;
    button_ = Qt::NoButton;
    following_ = false;
}

bool WindowMover::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent *>(event)->button() == button_)
            Disarm();
    } else if (event->type() == QEvent::MouseMove) {
        const auto *move = static_cast<QMouseEvent *>(event);
        if (!window_ || !move->buttons().testFlag(button_))
            Disarm();
        else
            Follow(move->globalPosition());
    }
    return false;
}

void WindowMover::Follow(QPointF pointer)
{
    const QPoint travelled = (pointer - pressedAt_).toPoint();
    if (!following_ && travelled.manhattanLength() < QApplication::startDragDistance())
        return;
    following_ = true;
    // The window follows the pointer itself rather than through the window manager's move:
    // that one, asked for on X11, knows only the left button and, when the button is up again
    // before the request arrives, keeps the window on the pointer until the next click.
    window_->move(windowAtPress_ + travelled);
}

} // namespace zelq
