// The notice over a cloud disk page whose server could not be reached, with its Retry button.
#include "pageunreachablenotice.h"

#include "densitypixmap.h"

#include <QColor>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The page area's fill, so that the notice reads as part of the panel.
const char kNoticeFill[] = "#40424b";
const char kIconImage[] = ":/clouddisk/images/unreachable.png";
const int kSpacing = 8;
const int kMargin = 24;

const char kNoticeStyle[] =
    "QLabel#noticeTitle {color: #cccccc; font-size: 14px; font-weight: bold;}"
    "QLabel#noticeMessage {color: #cccccc; font-size: 12px;}"
    "QLabel#noticeError {color: #8a8c93; font-size: 10px;}"
    "QPushButton#noticeRetry {color: #30ba78; font-size: 12px; background: transparent;"
    "border: 1px solid #30ba78; border-radius: 3px; padding: 4px 18px;}"
    "QPushButton#noticeRetry:hover {color: #ffffff; background: #00bb75; border-color: #00bb75;}"
    "QPushButton#noticeRetry:disabled {color: #6b6d74; border-color: #6b6d74;}";

QLabel *centredLabel(const char *name, QWidget *parent)
{
    QLabel *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

PageUnreachableNotice::PageUnreachableNotice(QWidget *page)
    : QWidget(page)
    , m_icon(new QLabel(this))
    , m_title(centredLabel("noticeTitle", this))
    , m_message(centredLabel("noticeMessage", this))
    , m_error(centredLabel("noticeError", this))
    , m_retry(new QPushButton(this))
{
    setObjectName(QStringLiteral("pageUnreachableNotice"));
    setStyleSheet(QLatin1String(kNoticeStyle));
    setAccessibleName(tr("The cloud disk cannot be reached"));

    m_icon->setObjectName(QStringLiteral("noticeIcon"));
    m_icon->setAlignment(Qt::AlignCenter);
    // The image's own size at any density, so that the layout never waits
    // for the image of the screen's density to size the label.
    m_icon->setFixedSize(QPixmap(QLatin1String(kIconImage)).size());
    updateIcon();
    m_icon->setAccessibleName(tr("No connection"));

    m_message->setText(tr("The cloud disk cannot be reached"));
    m_message->setAccessibleName(m_message->text());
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

    QVBoxLayout *layout = new QVBoxLayout;
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(kSpacing);
    layout->addStretch(1);
    layout->addWidget(m_icon, 0, Qt::AlignHCenter);
    layout->addWidget(m_title);
    layout->addWidget(m_message);
    layout->addWidget(m_error);
    layout->addSpacing(kSpacing);
    layout->addWidget(m_retry, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    setLayout(layout);

    hide();
    page->installEventFilter(this);
    setGeometry(page->rect());
}

void PageUnreachableNotice::setTitle(const QString &title)
{
    m_title->setText(title);
    m_title->setAccessibleName(title);
}

QString PageUnreachableNotice::title() const
{
    return m_title->text();
}

void PageUnreachableNotice::showFailure(const QString &engineError)
{
    m_error->setText(engineError);
    m_error->setAccessibleName(engineError);
    m_error->setVisible(!engineError.isEmpty());
    setGeometry(parentWidget()->rect());
    show();
    raise();
}

QString PageUnreachableNotice::engineError() const
{
    return m_error->text();
}

bool PageUnreachableNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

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
    m_icon->setPixmap(densityPixmap(QString::fromLatin1(kIconImage), devicePixelRatioF()));
}
