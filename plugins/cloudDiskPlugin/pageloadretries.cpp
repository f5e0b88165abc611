/*
 * Decides when a failed page load is tried again and leaves the loading to whoever listens to
 * retryDue. loadFailed starts the one-shot timer, pauseEnded counts the attempt and emits, and a
 * further loadFailed goes on from there. Between the two, m_retrying remembers that the load under
 * way belongs to the series.
 */
#include "pageloadretries.h"

#include "clouddisklog.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

// The pause doubles from the first one up to the longest.
const int kFirstPauseMs = 2000;
// Retry 5 waits 2000 << 4 = 32000 ms; from retry 6 on the longest pause holds.
const int kDoublings = 4;
const int kLongestPauseMs = 60000;

} // namespace

PageLoadRetries::PageLoadRetries(QWidget *page)
    : QObject(page)
    , m_page(page)
    , m_timer(new QTimer(this))
    , m_pauseScale(1.0)
    , m_attempts(0)
    , m_retrying(false)
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &PageLoadRetries::pauseEnded);
    // The page is hidden with the panel, and when another tab is chosen.
    page->installEventFilter(this);
}

int PageLoadRetries::pauseBeforeMs(int attempt)
{
    if (attempt > kDoublings + 1)
        return kLongestPauseMs;
    // Retry 3 waits 2000 << 2 = 8000 ms. The max keeps an attempt of 0 or less from shifting by a
    // negative count.
    return kFirstPauseMs << std::max(0, attempt - 1);
}

void PageLoadRetries::setPauseScale(qreal scale)
{
    m_pauseScale = scale;
}

void PageLoadRetries::loadFailed(const QUrl &url)
{
    m_url = url;
    if (!m_retrying)
        m_attempts = 0;
    m_retrying = false;
    if (!m_page->isVisible())
        return;
    m_timer->start(qRound(pauseBeforeMs(nextAttempt()) * m_pauseScale));
}

void PageLoadRetries::stop()
{
    m_timer->stop();
    m_attempts = 0;
    m_retrying = false;
}

void PageLoadRetries::restart(const QString &reason)
{
    stop();
    qCCloudDiskEvent(
        "retry", {{QStringLiteral("url"), m_url.toString()}, {QStringLiteral("reason"), reason}});
}

int PageLoadRetries::nextAttempt() const
{
    return m_attempts + 1;
}

bool PageLoadRetries::isWaiting() const
{
    return m_timer->isActive();
}

bool PageLoadRetries::eventFilter(QObject *watched, QEvent *event)
{
    // Only the pause is dropped; m_attempts keeps its count.
    if (watched == m_page && event->type() == QEvent::Hide)
        m_timer->stop();
    return QObject::eventFilter(watched, event);
}

void PageLoadRetries::pauseEnded()
{
    // Count and flag are set before the signal, as a directly connected listener may report a
    // failure before emit returns.
    ++m_attempts;
    m_retrying = true;
    qCCloudDiskEvent("retry",
                     {{QStringLiteral("url"), m_url.toString()},
                      {QStringLiteral("attempt"), m_attempts},
                      {QStringLiteral("delayMs"), m_timer->interval()}});
    emit retryDue();
}
