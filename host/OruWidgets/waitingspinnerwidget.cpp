// The busy indicator shown over a loading page.
#include "waitingspinnerwidget.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTimer>
#include <QtMath>

namespace {
// One timer tick moves the bright line by one step, and the ring has m_numberOfLines (12) lines.
// As framesPerTurn is 12 too, a turn takes turnsPerSecond's time; changing only one of the two
// changes the speed.
const int framesPerTurn = 12;
const int turnsPerSecond = 1;
const int textGap = 8;
// Lower limit of the fade. With 12 lines the last one is 11 steps behind, so it gets 1 - 0.85 * 11
// / 12, about 0.22, and not quite 0.15.
const double minimumTrailOpacity = 0.15;
} // namespace

WaitingSpinnerWidget::WaitingSpinnerWidget(QWidget *parent, bool centerOnParent,
                                           bool disableParentWhenSpinning)
    : QWidget(parent)
    , m_timer(new QTimer(this))
    , m_color(Qt::white)
    , m_centerOnParent(centerOnParent)
    , m_disableParentWhenSpinning(disableParentWhenSpinning)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Integer division: 1000 / 12 gives 83 ms, so a turn takes 996 ms.
    m_timer->setInterval(1000 / (framesPerTurn * turnsPerSecond));
    // The timer only advances the counter and asks for a repaint; paintEvent works out the whole
    // ring from that counter.
    connect(m_timer, &QTimer::timeout, this, &WaitingSpinnerWidget::rotate);
    if (parent && m_centerOnParent)
        parent->installEventFilter(this);
    updateGeometryFromParent();
    // An explicit hide keeps Qt from showing the spinner together with its parent; it appears once
    // start() calls show().
    hide();
}

WaitingSpinnerWidget::~WaitingSpinnerWidget() = default;

void WaitingSpinnerWidget::setInnerRadius(int radius)
{
    m_innerRadius = qMax(0, radius);
    updateGeometryFromParent();
}

void WaitingSpinnerWidget::setLineLength(int length)
{
    // At least 1, as is the line width, so the ring never shrinks to nothing: with an inner radius
    // of 0 its side is still 2 * (0 + 1) + 1 = 3.
    m_lineLength = qMax(1, length);
    updateGeometryFromParent();
}

void WaitingSpinnerWidget::setLineWidth(int width)
{
    m_lineWidth = qMax(1, width);
    updateGeometryFromParent();
}

void WaitingSpinnerWidget::setBorderRaius(double radius)
{
    // Corner radius, opacity and colour do not enter sizeHint(), so a repaint is enough; setters
    // that change the size go through updateGeometryFromParent() instead.
    m_borderRadius = qMax(0.0, radius);
    update();
}

void WaitingSpinnerWidget::setOpacity(double opacity)
{
    m_opacity = qBound(0.0, opacity, 1.0);
    update();
}

void WaitingSpinnerWidget::setText(const QString &text, bool textOnRight)
{
    m_text = text;
    m_textOnRight = textOnRight;
    updateGeometryFromParent();
}

void WaitingSpinnerWidget::setColor(const QColor &color)
{
    m_color = color;
    update();
}

int WaitingSpinnerWidget::innerRadius() const
{
    return m_innerRadius;
}
int WaitingSpinnerWidget::lineLength() const
{
    return m_lineLength;
}
int WaitingSpinnerWidget::lineWidth() const
{
    return m_lineWidth;
}
double WaitingSpinnerWidget::borderRadius() const
{
    return m_borderRadius;
}
double WaitingSpinnerWidget::opacity() const
{
    return m_opacity;
}
QString WaitingSpinnerWidget::text() const
{
    return m_text;
}
bool WaitingSpinnerWidget::isSpinning() const
{
    return m_spinning;
}

void WaitingSpinnerWidget::start()
{
    m_spinning = true;
    updateGeometryFromParent();
    show();
    // Siblings created after the spinner would otherwise be drawn over it.
    raise();
    if (parentWidget() && m_disableParentWhenSpinning)
        parentWidget()->setEnabled(false);
    m_timer->start();
    m_currentCounter = 0;
}

void WaitingSpinnerWidget::stop()
{
    m_spinning = false;
    m_timer->stop();
    if (parentWidget() && m_disableParentWhenSpinning)
        parentWidget()->setEnabled(true);
    update();
}

void WaitingSpinnerWidget::rotate()
{
    m_currentCounter = (m_currentCounter + 1) % m_numberOfLines;
    update();
}

QSize WaitingSpinnerWidget::ringSize() const
{
    // The lines reach m_innerRadius + m_lineLength from the centre; one more line width, half on
    // each side, leaves room for their thickness. The defaults give 2 * (10 + 10) + 2 = 42.
    const int side = 2 * (m_innerRadius + m_lineLength) + m_lineWidth;
    return QSize(side, side);
}

QSize WaitingSpinnerWidget::sizeHint() const
{
    const QSize ring = ringSize();
    if (m_text.isEmpty())
        return ring;
    const QFontMetrics metrics(font());
#if QT_VERSION >= QT_VERSION_CHECK(5, 11, 0)
    const int textWidth = metrics.horizontalAdvance(m_text);
#else
    const int textWidth = metrics.width(m_text);
#endif
    const QSize text(textWidth, metrics.height());
    if (m_textOnRight)
        return QSize(ring.width() + textGap + text.width(), qMax(ring.height(), text.height()));
    return QSize(qMax(ring.width(), text.width()), ring.height() + textGap + text.height());
}

// Sizes the widget before moving it, since the centring uses the new width() and height(). In a
// parent 200 wide, a spinner 42 wide goes to x = 79.
void WaitingSpinnerWidget::updateGeometryFromParent()
{
    resize(sizeHint());
    if (m_centerOnParent && parentWidget()) {
        const QSize room = parentWidget()->size();
        move((room.width() - width()) / 2, (room.height() - height()) / 2);
    }
    update();
}

bool WaitingSpinnerWidget::eventFilter(QObject *watched, QEvent *event)
{
    // The filter only watches; handing the event on to the base class lets the parent handle its
    // resize as usual.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        updateGeometryFromParent();
    return QWidget::eventFilter(watched, event);
}

void WaitingSpinnerWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);

    const QSize ring = ringSize();
    // The ring is centred across the side where the text may be larger than it: vertically with
    // the text on the right, horizontally with the text below.
    const QPointF centre = m_textOnRight ? QPointF(ring.width() / 2.0, height() / 2.0)
                                         : QPointF(width() / 2.0, ring.height() / 2.0);

    // The brightest line leads; the ones behind it fade towards the trail.
    for (int i = 0; i < m_numberOfLines; ++i) {
        const int distance = (m_currentCounter - i + m_numberOfLines) % m_numberOfLines;
        const double fade = 1.0 - (1.0 - minimumTrailOpacity) * distance / m_numberOfLines;
        QColor color = m_color;
        color.setAlphaF(color.alphaF() * fade);

        // Each line starts again from the untransformed painter; without save and restore the
        // shifts and turns would add up, and the text below would be drawn off its place.
        painter.save();
        painter.translate(centre);
        painter.rotate(360.0 * i / m_numberOfLines);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(
            QRectF(m_innerRadius, -m_lineWidth / 2.0, m_lineLength, m_lineWidth), m_borderRadius,
            m_borderRadius);
        painter.restore();
    }

    if (m_text.isEmpty())
        return;
    painter.setPen(m_color);
    if (m_textOnRight) {
        painter.drawText(
            QRect(ring.width() + textGap, 0, width() - ring.width() - textGap, height()),
            Qt::AlignLeft | Qt::AlignVCenter, m_text);
    } else {
        painter.drawText(
            QRect(0, ring.height() + textGap, width(), height() - ring.height() - textGap),
            Qt::AlignHCenter | Qt::AlignTop, m_text);
    }
}
