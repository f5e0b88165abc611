/*
 * Checks a spinner widget laid over a parent window: its running state, its position, its
 * animation and the room its text takes. Each test gets a freshly built parent and spinner from
 * init(), and cleanup() removes them, so no state passes from one test to the next. The tests
 * reach the animation through the spinner's child QTimer and judge the drawing by comparing
 * grabbed images.
 */
#include "waitingspinnerwidget.h"

#include <QImage>
#include <QTest>
#include <QTimer>

namespace {

// Counts pixels with any opacity at all, so faint edges count too; an empty image gives 0.
int paintedPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    return count;
}

} // namespace

class TestWaitingSpinnerWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startAndStop();
    void staysCentredOverItsParent();
    void ringTurns();
    void textPlacement();

private:
    QWidget *m_parent = nullptr;
    WaitingSpinnerWidget *m_spinner = nullptr;
};

void TestWaitingSpinnerWidget::init()
{
    m_parent = new QWidget;
    m_parent->resize(400, 300);
    m_spinner = new WaitingSpinnerWidget(m_parent, true, true);
    m_spinner->setInnerRadius(12);
    m_spinner->setLineLength(8);
    m_spinner->setLineWidth(3);
    m_spinner->setBorderRaius(1.5);
    m_spinner->setOpacity(0.8);
    // isVisible() is true only when the ancestors are shown as well, so the parent must be up
    // before a test asks it of the spinner.
    m_parent->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_parent));
}

void TestWaitingSpinnerWidget::cleanup()
{
    // The spinner goes with its parent, so it is not deleted separately; init() sets m_spinner
    // anew before the next test.
    delete m_parent;
    m_parent = nullptr;
}

void TestWaitingSpinnerWidget::startAndStop()
{
    auto *timer = m_spinner->findChild<QTimer *>();
    QVERIFY(timer);
    QVERIFY(!m_spinner->isVisible());
    QVERIFY(!m_spinner->isSpinning());

    m_spinner->start();
    QVERIFY(m_spinner->isVisible());
    QVERIFY(m_spinner->isSpinning());
    QVERIFY(timer->isActive());
    QVERIFY(!m_parent->isEnabled());

    m_spinner->stop();
    QVERIFY(!m_spinner->isSpinning());
    QVERIFY(!timer->isActive());
    QVERIFY(m_parent->isEnabled());
    // Hiding is the owner's business.
    QVERIFY(m_spinner->isVisible());

    QCOMPARE(m_spinner->innerRadius(), 12);
    QCOMPARE(m_spinner->lineLength(), 8);
    QCOMPARE(m_spinner->lineWidth(), 3);
    QCOMPARE(m_spinner->borderRadius(), 1.5);
    QCOMPARE(m_spinner->opacity(), 0.8);
}

void TestWaitingSpinnerWidget::staysCentredOverItsParent()
{
    m_spinner->start();
    QVERIFY(qAbs(m_spinner->geometry().center().x() - m_parent->rect().center().x()) <= 1);
    QVERIFY(qAbs(m_spinner->geometry().center().y() - m_parent->rect().center().y()) <= 1);
    m_parent->resize(700, 500);
    // A width of 700 spans pixels 0 to 699, whose centre QRect rounds to 349, hence the tolerance
    // of 1. No events are processed after the resize, so the spinner must already have moved when
    // resize() returns.
    QVERIFY(qAbs(m_spinner->geometry().center().x() - 350) <= 1);
    QVERIFY(qAbs(m_spinner->geometry().center().y() - 250) <= 1);
}

void TestWaitingSpinnerWidget::ringTurns()
{
    auto *timer = m_spinner->findChild<QTimer *>();
    QVERIFY(timer);
    timer->setInterval(1);
    m_spinner->start();
    const QImage first = m_spinner->grab().toImage();
    QVERIFY(paintedPixels(first) > 0);
    // The ring turns with the timer's next tick, which a busy machine may
    // not deliver within a fixed wait.
    QTRY_VERIFY(m_spinner->grab().toImage() != first);

    m_spinner->stop();
    const QImage stopped = m_spinner->grab().toImage();
    QTest::qWait(20);
    QCOMPARE(m_spinner->grab().toImage(), stopped);
}

void TestWaitingSpinnerWidget::textPlacement()
{
    const QSize ring = m_spinner->sizeHint();
    m_spinner->setText(QStringLiteral("Loading..."), false);
    const QSize under = m_spinner->sizeHint();
    QCOMPARE(m_spinner->text(), QStringLiteral("Loading..."));
    QVERIFY(under.height() > ring.height());

    m_spinner->setText(QStringLiteral("Loading..."), true);
    const QSize right = m_spinner->sizeHint();
    QVERIFY(right.width() > under.width());
    // Text beside the ring leaves the height alone as long as its line is no taller than the ring.
    QCOMPARE(right.height(), ring.height());
}

QTEST_MAIN(TestWaitingSpinnerWidget)
#include "tst_waitingspinnerwidget.moc"
