#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <initializer_list>

class QWidget;

namespace zelq {

// Moves a window by dragging one of its surfaces with any mouse button. A press only arms the
// move: it starts once the pointer has travelled a few pixels with the button held, so a click
// leaves the window where it is, and the release always ends it.
class WindowMover final : public QObject {
public:
    // Lets the user move `window` by dragging any of `surfaces`: the window itself and controls
    // that let presses through. A press arms a move only where it lands on the surface itself,
    // not on a control placed on it; the second press of a double-click is a press too.
    static void MoveByDragging(QWidget *window, std::initializer_list<QWidget *> surfaces);

    // Arms a move of `window` for the press of `button` at `pressedAt` (global position).
    static void Arm(QWidget *window, QPointF pressedAt, Qt::MouseButton button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    WindowMover() = default;
    static WindowMover &Instance();
    void Follow(QPointF pointer);
    void Disarm();

    QPointer<QWidget> window_;
    QPointF pressedAt_;
    QPoint windowAtPress_;
    Qt::MouseButton button_ = Qt::NoButton;
    bool following_ = false;
};

} // namespace zelq
