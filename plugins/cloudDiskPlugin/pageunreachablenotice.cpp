// The notice over a cloud disk page whose server could not be reached, with its Retry button.
#include "pageunreachablenotice.h"

#include "densitypixmap.h"

#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The page area's fill, so that the notice reads as part of the panel.
const char kNoticeFill[] = "#40424b";
const char kIconImage[] = ":/clouddisk/images/unreachable.png";
const int kSpacing = 8;
const int kMargin = 24;
const int kSecondMs = 1000;

// Every text and its state stand out from its background by at least 4.5:1
// (#cccccc 6.2, #bfc1c7 5.6, #5cd699 5.5 on the fill; white on #00784b 5.5).
const char kNoticeStyle[] =
    "QLabel#noticeTitle {color: #cccccc; font-size: 14px; font-weight: bold;}"
    "QLabel#noticeMessage {color: #cccccc; font-size: 13px;}"
    "QLabel#noticeCountdown {color: #cccccc; font-size: 12px;}"
    "QLabel#noticeError {color: #bfc1c7; font-size: 12px;}"
    "QPushButton#noticeRetry {color: #5cd699; font-size: 12px; background: transparent;"
    "border: 1px solid #5cd699; border-radius: 3px; padding: 4px 18px;}"
    "QPushButton#noticeRetry:hover {color: #ffffff; background: #00784b; border-color: #00784b;}"
    "QPushButton#noticeRetry:disabled {color: #bfc1c7; border-color: #bfc1c7;}";

enum class Failure { NoAnswer, Unreachable, NotFound, ServerFault, Refused, Unresponsive };

struct KnownError
{
    const char *name;
    Failure kind;
    const char *words;
};

// The failures a school network brings, in the words the details line uses.
// A connection that could not be made (refused, or failed) reads "cannot be
// reached"; one the server broke off or left without an answer, and
// silence, read "does not answer".
const KnownError kKnownErrors[] = {
    {"ERR_CONNECTION_REFUSED", Failure::Unreachable,
     QT_TRANSLATE_NOOP("PageUnreachableNotice", "the server refused the connection")},
    {"ERR_CONNECTION_RESET", Failure::NoAnswer,
     QT_TRANSLATE_NOOP("PageUnreachableNotice", "the connection was broken off")},
    {"ERR_CONNECTION_CLOSED", Failure::NoAnswer,
     QT_TRANSLATE_NOOP("PageUnreachableNotice", "the server closed the connection")},
    {"ERR_CONNECTION_ABORTED", Failure::NoAnswer,
     QT_TRANSLATE_NOOP("PageUnreachableNotice", "the connection was broken off")},
    {"ERR_CONNECTION_FAILED", Failure::Unreachable,
     QT_TRANSLATE_NOOP("PageUnreachableNotice", "the connection failed")},
    {"ERR_EMPTY_RESPONSE", Failure::NoAnswer,
     QT_TRANSLATE_NOOP("PageUnreachableNotice", "the server sent no answer")},
    {"ERR_TIMED_OUT", Failure::NoAnswer,
     QT_TRANSLATE_NOOP("PageUnreachableNotice", "the server took too long to answer")},
    {"ERR_CONNECTION_TIMED_OUT", Failure::NoAnswer,
     QT_TRANSLATE_NOOP("PageUnreachableNotice", "the server took too long to answer")},
    {"ERR_NAME_NOT_RESOLVED", Failure::Unreachable,
     QT_TRANSLATE_NOOP("PageUnreachableNotice", "the server's name is not known")},
    {"ERR_NAME_RESOLUTION_FAILED", Failure::Unreachable,
     QT_TRANSLATE_NOOP("PageUnreachableNotice", "the server's name is not known")},
    {"ERR_INTERNET_DISCONNECTED", Failure::Unreachable,
     QT_TRANSLATE_NOOP("PageUnreachableNotice", "this computer is not connected to a network")},
    {"ERR_ADDRESS_UNREACHABLE", Failure::Unreachable,
     QT_TRANSLATE_NOOP("PageUnreachableNotice", "the server's address cannot be reached")},
    {"ERR_ADDRESS_INVALID", Failure::Unreachable,
     QT_TRANSLATE_NOOP("PageUnreachableNotice", "the server's address is not valid")},
    {"ERR_NETWORK_CHANGED", Failure::Unreachable,
     QT_TRANSLATE_NOOP("PageUnreachableNotice", "the network changed")},
    {"ERR_SSL_PROTOCOL_ERROR", Failure::Unreachable,
     QT_TRANSLATE_NOOP("PageUnreachableNotice", "no secure connection could be made")},
    // The page widget's own names for a load that never answered and a
    // document that never reached its bridge.
    {"no answer", Failure::NoAnswer,
     QT_TRANSLATE_NOOP("PageUnreachableNotice", "the server did not answer in time")},
    {"no bridge", Failure::Unreachable,
     QT_TRANSLATE_NOOP("PageUnreachableNotice", "the page did not connect to the classroom")},
    {"ERR_UNSAFE_PORT", Failure::Refused,
     QT_TRANSLATE_NOOP("PageUnreachableNotice", "the address uses a port that is not allowed")},
};

// The engine's name without the "net::" in front of it.
QString bareName(const QString &engineError)
{
    const QLatin1String prefix("net::");
    return engineError.startsWith(prefix) ? engineError.mid(prefix.size()) : engineError;
}

const KnownError *knownError(const QString &engineError)
{
    const QString name = bareName(engineError);
    for (const KnownError &entry : kKnownErrors) {
        if (name == QLatin1String(entry.name))
            return &entry;
    }
    return nullptr;
}

Failure failureOf(const QString &engineError, int httpStatus)
{
    if (httpStatus == 404 || httpStatus == 410)
        return Failure::NotFound;
    if (httpStatus >= 500)
        return Failure::ServerFault;
    if (httpStatus >= 400)
        return Failure::Refused;
    // A page that hangs on every load comes with its words already given.
    if (engineError ==
        QCoreApplication::translate("PageUnreachableNotice", "the page does not respond"))
        return Failure::Unresponsive;
    const KnownError *known = knownError(engineError);
    return known ? known->kind : Failure::Unreachable;
}

// Word wrap keeps a long text from demanding its full width on one line, which would raise the
// notice's minimum width.
QLabel *centredLabel(const char *name, QWidget *parent)
{
    QLabel *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

void setLabelText(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setAccessibleName(text);
}

} // namespace

PageUnreachableNotice::PageUnreachableNotice(QWidget *page)
    : QWidget(page)
    , m_icon(new QLabel(this))
    , m_title(centredLabel("noticeTitle", this))
    , m_message(centredLabel("noticeMessage", this))
    , m_countdown(centredLabel("noticeCountdown", this))
    , m_error(centredLabel("noticeError", this))
    , m_retry(new QPushButton(this))
    , m_tick(new QTimer(this))
{
    setObjectName(QStringLiteral("pageUnreachableNotice"));
    setStyleSheet(QLatin1String(kNoticeStyle));

    m_icon->setObjectName(QStringLiteral("noticeIcon"));
    m_icon->setAlignment(Qt::AlignCenter);
    // The image's own size at any density, so that the layout never waits
    // for the image of the screen's density to size the label.
    m_icon->setFixedSize(QPixmap(QLatin1String(kIconImage)).size());
    updateIcon();
    m_icon->setAccessibleName(tr("No connection"));

    // The engine's text is for whoever looks into the failure: selectable,
    // never taken as markup.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_retry->setObjectName(QStringLiteral("noticeRetry"));
    m_retry->setText(tr("Retry"));
    m_retry->setAccessibleName(tr("Retry"));
    m_retry->setAccessibleDescription(tr("Load the cloud disk page again"));
    m_retry->setCursor(Qt::PointingHandCursor);
    connect(m_retry, &QPushButton::clicked, this, &PageUnreachableNotice::retryClicked);

    m_tick->setObjectName(QStringLiteral("noticeCountdownTick"));
    m_tick->setSingleShot(true);
    connect(m_tick, &QTimer::timeout, this, &PageUnreachableNotice::updateCountdown);

    QVBoxLayout *layout = new QVBoxLayout;
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(kSpacing);
    layout->addStretch(1);
    layout->addWidget(m_icon, 0, Qt::AlignHCenter);
    layout->addWidget(m_title);
    layout->addWidget(m_message);
    layout->addWidget(m_countdown);
    layout->addWidget(m_error);
    layout->addSpacing(kSpacing);
    layout->addWidget(m_retry, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    setLayout(layout);

    updateTexts();
    hide();
    page->installEventFilter(this);
    setGeometry(page->rect());
}

void PageUnreachableNotice::setTitle(const QString &title)
{
    setLabelText(m_title, title);
}

QString PageUnreachableNotice::title() const
{
    return m_title->text();
}

void PageUnreachableNotice::showFailure(const QString &engineError, int httpStatus)
{
    m_engineError = engineError;
    m_httpStatus = httpStatus;
    updateTexts();
    setGeometry(parentWidget()->rect());
    show();
    raise();
}

QString PageUnreachableNotice::engineError() const
{
    return m_engineError;
}

int PageUnreachableNotice::httpStatus() const
{
    return m_httpStatus;
}

void PageUnreachableNotice::countDownTo(int milliseconds)
{
    m_countdownMs = milliseconds;
    m_since.start();
    updateCountdown();
}

QString PageUnreachableNotice::explainedError(const QString &engineError)
{
    const KnownError *known = knownError(engineError);
    return known ? tr(known->words) : QString();
}

void PageUnreachableNotice::updateTexts()
{
    QString message;
    switch (failureOf(m_engineError, m_httpStatus)) {
    case Failure::NoAnswer:
        message = tr("The school's cloud disk does not answer");
        break;
    case Failure::Unreachable:
        message = tr("The school's cloud disk cannot be reached");
        break;
    case Failure::NotFound:
        message = tr("The cloud disk page was not found on the school's server");
        break;
    case Failure::ServerFault:
        message = tr("The school's cloud disk cannot show the page just now");
        break;
    case Failure::Refused:
        message = tr("The school's cloud disk does not show this page");
        break;
    case Failure::Unresponsive:
        message = tr("The cloud disk page does not respond");
        break;
    }
    setLabelText(m_message, message);
    setAccessibleName(message);

    // The code stays for whoever looks into the failure, after the words
    // for it where they are known.
    QString details;
    if (m_httpStatus > 0) {
        details = tr("Details: the server answered with status %1").arg(m_httpStatus);
    } else if (!m_engineError.isEmpty()) {
        const QString words = explainedError(m_engineError);
        details = words.isEmpty() ? tr("Details: %1").arg(m_engineError)
                                  : tr("Details: %1 (%2)").arg(words, bareName(m_engineError));
    }
    setLabelText(m_error, details);
    m_error->setVisible(!details.isEmpty());
    updateCountdown();
}

void PageUnreachableNotice::updateCountdown()
{
    m_tick->stop();
    QString text;
    if (m_countdownMs < 0) {
        text = tr("The page is tried again by itself.");
    } else {
        const qint64 left = m_countdownMs - m_since.elapsed();
        if (left <= 0) {
            text = tr("Trying again now…");
        } else {
            // Whole seconds, rounded up: "in 1 s" until the try.
            const qint64 seconds = (left + kSecondMs - 1) / kSecondMs;
            text = tr("It tries again by itself. Trying again in %1 s").arg(seconds);
            // The next tick comes when the shown number goes down by one.
            m_tick->start(int(left - (seconds - 1) * kSecondMs));
        }
    }
    setLabelText(m_countdown, text);
}

bool PageUnreachableNotice::eventFilter(QObject *watched, QEvent *event)
{
    // By the time a resize event is delivered the parent already has its new size, so rect() is
    // current. The event itself is not consumed and still reaches the page.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

// A plain QWidget subclass does not draw a style sheet background by itself, so the fill is
// painted here. The inner block ends the painter before the base class gets the event.
void PageUnreachableNotice::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(QLatin1String(kNoticeFill)));
    }
    QWidget::paintEvent(event);
}

void PageUnreachableNotice::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only now is the screen, and with it the density, known.
    updateIcon();
}

void PageUnreachableNotice::updateIcon()
{
    // At a ratio of 1.5 the "@2x" image is tried first, then the plain one. The larger image
    // carries a ratio of 2, so with twice the pixels each way it still fits the label's fixed
    // size.
    m_icon->setPixmap(densityPixmap(QString::fromLatin1(kIconImage), devicePixelRatioF()));
}
