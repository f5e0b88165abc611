// Follows left-button drags of a widget, so that a frameless window can be moved.
#include "movable.h"

#include <QMouseEvent>
#include <QWidget>

namespace {

// Screen coordinates are needed because the widget may move under the cursor during the drag,
// which would shift positions measured relative to it.
QPoint globalPosition(const QMouseEvent *mouse)
{
    // Qt 6 gives the position as a QPointF and deprecates globalPos().
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return mouse->globalPosition().toPoint();
#else
    return mouse->globalPos();
#endif
}

} // namespace

Movable::Movable(QWidget *widget, MoveType type)
    : QObject(widget)
    , m_widget(widget)
    , m_type(type)
{ }

Movable::~Movable() = default;

Movable::MoveType Movable::moveType() const
{
    return m_type;
}

void Movable::setMoveTarget(QWidget *target)
{
    if (m_target == target)
        return;
    if (m_target)
        m_target->removeEventFilter(this);
    m_target = target;
    // The new target has seen no press yet; a drag carried over would measure its first step from
    // the old target's last position.
    m_dragging = false;
    if (m_target)
        m_target->installEventFilter(this);
}

bool Movable::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_target)
        return QObject::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_dragging = true;
            m_lastGlobalPos = globalPosition(mouse);
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The held button is checked as well, since a release that never reached this filter
        // leaves m_dragging set.
        if (!m_dragging || !(mouse->buttons() & Qt::LeftButton))
            break;
        const QPoint delta = globalPosition(mouse) - m_lastGlobalPos;
        // The reference point advances with each move, so the steps add up to the whole path: a
        // press at (100, 100) and moves to (103, 100) and (105, 101) give (3, 0) and (2, 1).
        m_lastGlobalPos = globalPosition(mouse);
        if (delta.isNull())
            break;
        if (m_type == MoveItself && m_widget)
            m_widget->move(m_widget->pos() + delta);
        // Emitted for both move types; under MoveItself the widget has already moved, so a slot
        // that moves it too would double the step.
        emit signalMove(delta.x(), delta.y());
        break;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            m_dragging = false;
        break;
    default:
        break;
    }
    // The target keeps its own handling of the events (tabs stay clickable).
    return false;
}
