#ifndef MOVABLE_H
#define MOVABLE_H

#include <QObject>
#include <QPoint>

class QWidget;

// Watches a target widget for left-button drags and reports the mouse
// movement, so that the owning widget can follow the cursor.
class Movable : public QObject
{
    Q_OBJECT
public:
    enum MoveType {
        MoveItself = 0, // the owning widget is moved by this object
        MoveBySignal = 1 // only signalMove is emitted; the owner moves itself
    };
    Q_ENUM(MoveType)

    // Takes widget as its Qt parent.
    Movable(QWidget *widget, MoveType type);
    ~Movable() override;

    MoveType moveType() const;
    void setMoveTarget(QWidget *target);

signals:
    // The mouse movement since the previous move event of the drag.
    void signalMove(int dx, int dy);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_widget;
    QWidget *m_target = nullptr;
    MoveType m_type;
    bool m_dragging = false;
    QPoint m_lastGlobalPos;
};

#endif // MOVABLE_H
