// The wait for the boxes that hold the pages: a modal box is seen while its
// loop runs, the wait tells closed() once after the box has gone, and a
// stopped wait tells nothing.

#include "cloudboxwait.h"

#include <QDialog>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

class TestBoxWait : public QObject
{
    Q_OBJECT
private slots:
    void noBoxEndsTheWaitAtOnce();
    void openBoxHoldsTheWait_data();
    void openBoxHoldsTheWait();
};

void TestBoxWait::noBoxEndsTheWaitAtOnce()
{
    QObject owner;
    auto *wait = new CloudBoxWait(&owner);
    QSignalSpy closed(wait, &CloudBoxWait::closed);
    QVERIFY(!CloudBoxWait::boxLoopRuns());
    QVERIFY(!wait->isWaiting());

    wait->start();
    QVERIFY(wait->isWaiting());
    QTRY_COMPARE(closed.count(), 1);
    QVERIFY(!wait->isWaiting());
    // One look found no box: the wait is over and says so once.
    QTest::qWait(600);
    QCOMPARE(closed.count(), 1);
}

void TestBoxWait::openBoxHoldsTheWait_data()
{
    QTest::addColumn<bool>("stopWhileOpen");
    QTest::addColumn<int>("closedAfterBox");

    QTest::newRow("waited out") << false << 1;
    QTest::newRow("stopped while the box is open") << true << 0;
}

void TestBoxWait::openBoxHoldsTheWait()
{
    QFETCH(bool, stopWhileOpen);
    QFETCH(int, closedAfterBox);

    QObject owner;
    auto *wait = new CloudBoxWait(&owner);
    QSignalSpy closed(wait, &CloudBoxWait::closed);
    QDialog box;
    bool seenInsideLoop = false;
    int closedWhileOpen = -1;
    bool waitingWhileOpen = false;
    // Inside the box's own loop: the wait starts and looks a few times
    // (every 200 ms) while the box is still there.
    QTimer::singleShot(0, &box, [&]() {
        seenInsideLoop = CloudBoxWait::boxLoopRuns();
        wait->start();
    });
    QTimer::singleShot(700, &box, [&]() {
        closedWhileOpen = closed.count();
        waitingWhileOpen = wait->isWaiting();
        if (stopWhileOpen)
            wait->stop();
        box.reject();
    });
    box.exec();

    QVERIFY(seenInsideLoop);
    QCOMPARE(closedWhileOpen, 0);
    QVERIFY(waitingWhileOpen);
    QVERIFY(!CloudBoxWait::boxLoopRuns());
    if (closedAfterBox > 0)
        QTRY_COMPARE(closed.count(), closedAfterBox);
    // Nothing more comes: a finished or stopped wait does not look again.
    QTest::qWait(600);
    QCOMPARE(closed.count(), closedAfterBox);
    QVERIFY(!wait->isWaiting());
}

QTEST_MAIN(TestBoxWait)
#include "tst_boxwait.moc"
