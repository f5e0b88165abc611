// Mouse events go through the window system layer, so that a move carries
// the pressed button and follows the press grab like a real drag.
#define QTEST_QPA_MOUSE_HANDLING

#include "movable.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

namespace {

// Counts the presses that reach the target itself.
class Target : public QWidget
{
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        QWidget::mousePressEvent(event);
    }
};

} // namespace

class TestMovable : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dragReportsTheMovement_data();
    void dragReportsTheMovement();
    void onlyALeftDragCounts();

private:
    // Drives the cursor through global positions, starting with a press.
    void drag(Qt::MouseButton button, const QList<QPoint> &path);

    QWidget *m_window = nullptr;
    Target *m_target = nullptr;
};

void TestMovable::init()
{
    m_window = new QWidget;
    m_window->setGeometry(200, 200, 300, 200);
    m_target = new Target(m_window);
    m_target->setGeometry(0, 0, 300, 40);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestMovable::cleanup()
{
    delete m_window;
    m_window = nullptr;
}

void TestMovable::drag(Qt::MouseButton button, const QList<QPoint> &path)
{
    QTest::mousePress(m_target, button, Qt::NoModifier, m_target->mapFromGlobal(path.first()));
    for (int i = 1; i < path.size(); ++i)
        QTest::mouseMove(m_target, m_target->mapFromGlobal(path.at(i)));
    QTest::mouseRelease(m_target, button, Qt::NoModifier, m_target->mapFromGlobal(path.last()));
}

void TestMovable::dragReportsTheMovement_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("moves itself") << int(Movable::MoveItself);
    QTest::newRow("by signal") << int(Movable::MoveBySignal);
}

void TestMovable::dragReportsTheMovement()
{
    QFETCH(int, type);
    auto *movable = new Movable(m_window, static_cast<Movable::MoveType>(type));
    QCOMPARE(movable->parent(), m_window);
    movable->setMoveTarget(m_target);
    QSignalSpy moves(movable, &Movable::signalMove);
    const QPoint start = m_window->pos();
    const QPoint grip = m_target->mapToGlobal(QPoint(20, 20));

    drag(Qt::LeftButton,
         {grip, grip + QPoint(15, 4), grip + QPoint(9, 30), grip + QPoint(-40, 12)});

    QCOMPARE(moves.count(), 3);
    QPoint total;
    for (const QList<QVariant> &move : moves)
        total += QPoint(move.at(0).toInt(), move.at(1).toInt());
    QCOMPARE(total, QPoint(-40, 12));
    QCOMPARE(moves.at(1), QVariantList({-6, 26}));
    QCOMPARE(m_window->pos(), type == Movable::MoveItself ? start + total : start);
    // The target still sees its own clicks.
    QCOMPARE(m_target->presses, 1);

    // After the release, moving the mouse is no drag.
    QTest::mouseMove(m_target, QPoint(50, 10));
    QCOMPARE(moves.count(), 3);
}

void TestMovable::onlyALeftDragCounts()
{
    auto *movable = new Movable(m_window, Movable::MoveBySignal);
    QSignalSpy moves(movable, &Movable::signalMove);
    const QPoint grip = m_target->mapToGlobal(QPoint(20, 20));

    // Not watched yet.
    drag(Qt::LeftButton, {grip, grip + QPoint(5, 5)});
    QCOMPARE(moves.count(), 0);

    movable->setMoveTarget(m_target);
    drag(Qt::RightButton, {grip, grip + QPoint(5, 5)});
    QCOMPARE(moves.count(), 0);
    QCOMPARE(m_target->presses, 2);
}

QTEST_MAIN(TestMovable)
#include "tst_movable.moc"
