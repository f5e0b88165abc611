#ifndef PAGELOADRETRIES_H
#define PAGELOADRETRIES_H

#include <QObject>
#include <QString>
#include <QUrl>

class QTimer;
class QWidget;

// Tries a page that the engine could not load again while the page is
// shown, as a browser does with its error pages: after 2 s, then 4, 8, 16,
// 32 and every 60 s. A hidden page waits; its next show retries at once.
// Each retry is told as a "retry" event line; the page does the loading
// when retryDue is emitted.
class PageLoadRetries : public QObject
{
    Q_OBJECT
public:
    explicit PageLoadRetries(QWidget *page);

    // The pause before the given retry of a series (1 for the first).
    static int pauseBeforeMs(int attempt);
    // Shortens every pause by this factor; for tests, which must not sit
    // through a minute's pause.
    void setPauseScale(qreal scale);

    // A load of url failed. When it was a retry of the series, the series
    // goes on; otherwise it starts again from its first pause.
    void loadFailed(const QUrl &url);
    // The page is back, or gone: the series ends.
    void stop();
    // The page is being loaded again at once, for the reason given: a
    // failure of that load starts the series again.
    void restart(const QString &reason);

    // The retry that is due next, and whether its pause is counting.
    int nextAttempt() const;
    bool isWaiting() const;

signals:
    void retryDue();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pauseEnded();

    QWidget *m_page;
    QTimer *m_timer;
    QUrl m_url;
    qreal m_pauseScale;
    // Retries made in the current series.
    int m_attempts;
    // The load under way is the series' own.
    bool m_retrying;
};

#endif // PAGELOADRETRIES_H
