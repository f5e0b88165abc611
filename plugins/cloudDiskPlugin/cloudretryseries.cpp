// The retry series of a cloud disk page that is away or does not respond:
// the notice over it, the growing pauses, the retry event lines.
#include "cloudretryseries.h"

#include "clouddisklog.h"
#include "clouddiskwidget.h"
#include "oruwebview.h"
#include "pageunreachablenotice.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <algorithm>

namespace {

// The pauses double from the first one up to the longest.
const int kFirstRetryPauseMs = 2000;
const int kLongestRetryPauseMs = 60000;
// A page that hangs on every load costs a renderer's full core each time.
const int kLongestRestMs = 5 * 60000;

} // namespace

CloudRetrySeries::CloudRetrySeries(CloudDiskWidget *page, OruWebView *view,
                                   PageUnreachableNotice *notice)
    : QObject(page)
    , m_page(page)
    , m_notice(notice)
    , m_retryTimer(new QTimer(this))
    , m_retryPauseScale(1.0)
    , m_failure(Unreachable)
    , m_retryAttempts(0)
    , m_seriesRetrying(false)
{
    connect(view, &OruWebView::loadFailed, this, &CloudRetrySeries::loadFailed);
    connect(view, &OruWebView::httpErrorLoaded, this, &CloudRetrySeries::httpErrorLoaded);
    // The series is reset before retryDue goes out, so a load started by that signal already
    // counts as the user's own: if it fails, the pauses begin again at the first one.
    connect(m_notice, &PageUnreachableNotice::retryClicked, this, [this]() {
        retryingAtOnce("retry");
        emit retryDue();
    });
    m_retryTimer->setObjectName(QStringLiteral("retryPause"));
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, &CloudRetrySeries::retryPauseEnded);
    // The page is hidden with the panel, and when another tab is chosen.
    m_page->installEventFilter(this);
}

void CloudRetrySeries::loadFailed(const QUrl &url, const QString &error, int code)
{
    qCCloudDiskEvent("loadFailed",
                     cloudDiskPageEvent({{QStringLiteral("url"), url.toString()},
                                         {QStringLiteral("error"), error},
                                         {QStringLiteral("code"), code}},
                                        int(m_page->cloudDiskType())));
    startSeries(url, error, Unreachable);
}

// The server's own error document (a 404, a 500) is no page for a teacher:
// the notice says what the status means, and the page is tried again as
// when the server is away.
void CloudRetrySeries::httpErrorLoaded(const QUrl &url, int httpStatus)
{
    qCCloudDiskEvent("loadFailed",
                     cloudDiskPageEvent({{QStringLiteral("url"), url.toString()},
                                         {QStringLiteral("httpStatus"), httpStatus}},
                                        int(m_page->cloudDiskType())));
    // There is no engine text here, so the notice gets an empty error and has the status to go by.
    startSeries(url, QString(), Unreachable, httpStatus);
}

// Reached from endSharedRenderer() when takeVerdict() says the page rests now. Unresponsive
// selects the longer limit in retryPauseMs().
void CloudRetrySeries::rest(const QUrl &url)
{
    qCCloudDiskEvent("renderer",
                     cloudDiskPageEvent({{QStringLiteral("action"), QStringLiteral("resting")},
                                         {QStringLiteral("why"), QStringLiteral("no answer")}},
                                        int(m_page->cloudDiskType())));
    startSeries(url,
                QCoreApplication::translate("PageUnreachableNotice", "the page does not respond"),
                Unresponsive);
}

// Both kinds of failure and the rest end up here. The first failure finds no attempts and waits
// 2000 ms; retryPauseEnded() then makes the count 1, and if that load fails too, the next attempt
// is 2 and the pause 4000 ms.
void CloudRetrySeries::startSeries(const QUrl &url, const QString &shownError, Failure failure,
                                   int httpStatus)
{
    m_failedUrl = url;
    m_failure = failure;
    m_notice->showFailure(shownError, httpStatus);
    // Only a load that the timer brought about carries the count on. The flag is used up below, so
    // it vouches for one failure, and a later one from another load starts from zero.
    if (!m_seriesRetrying)
        m_retryAttempts = 0;
    m_seriesRetrying = false;
    // No pause runs for a hidden page. The count stays as it is, and -1 goes to the notice just as
    // when the page is hidden during a pause.
    if (!m_page->isVisible()) {
        m_notice->countDownTo(-1);
        return;
    }
    // Starting a timer that already runs restarts it, so a second failure replaces the pending
    // retry and does not add one. The scale is applied after the limit: the third pause, 8000 ms,
    // at a scale of 0.01 is 80 ms.
    m_retryTimer->start(qRound(retryPauseMs(nextRetryAttempt(), m_failure) * m_retryPauseScale));
    m_notice->countDownTo(m_retryTimer->interval());
}

void CloudRetrySeries::loadSucceeded()
{
    m_notice->hide();
    stopRetries();
}

bool CloudRetrySeries::isNoticeShown() const
{
    // isHidden() is about the notice itself, not its parents, so a notice on a hidden page still
    // counts as shown.
    return !m_notice->isHidden();
}

void CloudRetrySeries::retryingAtOnce(const char *reason)
{
    if (m_notice->isHidden())
        return;
    stopRetries();
    m_notice->countDownTo(0);
    qCCloudDiskEvent("retry",
                     cloudDiskPageEvent({{QStringLiteral("url"), m_failedUrl.toString()},
                                         {QStringLiteral("reason"), QLatin1String(reason)}},
                                        int(m_page->cloudDiskType())));
}

// The sixth attempt doubles 2000 five times to 64000 and is cut to 60000; for Unresponsive the
// ninth is the first to be cut, from 512000 to 300000. The loop ends once the limit is reached, so
// a high attempt number cannot overflow. An attempt below 1 gives the first pause.
int CloudRetrySeries::retryPauseMs(int attempt, Failure failure)
{
    const int longest = failure == Unresponsive ? kLongestRestMs : kLongestRetryPauseMs;
    qint64 pause = kFirstRetryPauseMs;
    for (int step = 1; step < attempt && pause < longest; ++step)
        pause *= 2;
    return int(std::min<qint64>(pause, longest));
}

void CloudRetrySeries::setRetryPauseScale(qreal scale)
{
    m_retryPauseScale = scale;
}

bool CloudRetrySeries::isRetryWaiting() const
{
    return m_retryTimer->isActive();
}

int CloudRetrySeries::nextRetryAttempt() const
{
    return m_retryAttempts + 1;
}

int CloudRetrySeries::nextRetryInMs() const
{
    return m_retryTimer->isActive() ? m_retryTimer->remainingTime() : -1;
}

bool CloudRetrySeries::eventFilter(QObject *watched, QEvent *event)
{
    // Only a pause that is counting is stopped; the attempts made so far are kept.
    if (watched == m_page && event->type() == QEvent::Hide && m_retryTimer->isActive()) {
        m_retryTimer->stop();
        m_notice->countDownTo(-1);
    }
    return QObject::eventFilter(watched, event);
}

void CloudRetrySeries::stopRetries()
{
    m_retryTimer->stop();
    m_retryAttempts = 0;
    m_seriesRetrying = false;
}

void CloudRetrySeries::retryPauseEnded()
{
    // Count and flag are set before retryDue is emitted, because directly connected slots run
    // inside the emit and startSeries() reads both when the load fails.
    ++m_retryAttempts;
    m_seriesRetrying = true;
    m_notice->countDownTo(0);
    qCCloudDiskEvent("retry",
                     cloudDiskPageEvent({{QStringLiteral("url"), m_failedUrl.toString()},
                                         {QStringLiteral("attempt"), m_retryAttempts},
                                         {QStringLiteral("delayMs"), m_retryTimer->interval()}},
                                        int(m_page->cloudDiskType())));
    emit retryDue();
}
