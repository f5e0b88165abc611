#ifndef CLOUDRETRYSERIES_H
#define CLOUDRETRYSERIES_H

#include <QObject>
#include <QString>
#include <QUrl>

class CloudDiskWidget;
class OruWebView;
class PageUnreachableNotice;
class QTimer;

// The retries of a cloud disk page that could not be brought up: the server
// away (the engine could not load it, or it never answered), a document
// without its bridge, or a page that hangs on every load. The notice covers
// the page, and while it is shown the page is tried again, as a browser does
// with its error pages: after 2 s, then 4, 8, 16, 32 and every 60 s; a page
// that hangs every time rests longer, doubling up to 5 minutes. A hidden page
// waits; its next show retries at once. Each failure and each retry is told
// as an event line.
class CloudRetrySeries : public QObject
{
    Q_OBJECT
public:
    // What the notice says went wrong.
    enum Failure { Unreachable, Unresponsive };

    CloudRetrySeries(CloudDiskWidget *page, OruWebView *view, PageUnreachableNotice *notice);

    // The page could not be loaded: error is the engine's text (or "no
    // answer", "no bridge"), code its number or 0.
    void loadFailed(const QUrl &url, const QString &error, int code);
    // The server answered with an error status (0 where it is not known).
    void httpErrorLoaded(const QUrl &url, int httpStatus);
    // The page hangs on every load: it is left alone until the next retry.
    void rest(const QUrl &url);
    // A load brought the page up: the notice and the series end.
    void loadSucceeded();
    // The page is being loaded again at once, for the reason given: while
    // the notice is up, that is a retry, and a failure of that load starts
    // the series of retries again.
    void retryingAtOnce(const char *reason);
    bool isNoticeShown() const;

    // The pause before the given retry of a series (1 for the first), for a
    // server away and for a page that does not respond.
    static int retryPauseMs(int attempt, Failure failure = Unreachable);
    // Shortens every pause of the retries by this factor; for tests, which
    // must not sit through a minute's pause.
    void setRetryPauseScale(qreal scale);
    // Whether a retry's pause is counting, which retry comes next, and in
    // how many milliseconds (-1 when none is counting).
    bool isRetryWaiting() const;
    int nextRetryAttempt() const;
    int nextRetryInMs() const;

signals:
    // A retry's pause is over, or the user asked: load the page again.
    void retryDue();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startSeries(const QUrl &url, const QString &shownError, Failure failure,
                     int httpStatus = 0);
    void stopRetries();
    void retryPauseEnded();

    CloudDiskWidget *m_page;
    PageUnreachableNotice *m_notice;
    QTimer *m_retryTimer;
    QUrl m_failedUrl;
    qreal m_retryPauseScale;
    Failure m_failure;
    // Retries made in the current series, and whether the load under way is
    // the series' own.
    int m_retryAttempts;
    bool m_seriesRetrying;
};

#endif // CLOUDRETRYSERIES_H
