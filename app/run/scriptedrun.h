#ifndef SCRIPTEDRUN_H
#define SCRIPTEDRUN_H

#include <QObject>
#include <QString>

class EventLog;
class PanelHost;

// Ends a scripted run: when a page's title becomes the awaited text, when
// the time is up, once every page has loaded, or once the panel's screenshot
// is saved. Every end says why on stderr, in one line.
class ScriptedRun : public QObject
{
    Q_OBJECT
public:
    ScriptedRun(PanelHost *panelHost, EventLog *log, QObject *parent = nullptr);

    void setExitTitle(const QString &title);
    // The run ends after milliseconds; limitMs is the limit as asked for
    // (it counts from the start), for the line that says so.
    void setTimeout(int milliseconds, int limitMs);
    void setScreenshotFile(const QString &fileName);
    void setExitWhenLoaded();

    // Records the quit event and leaves the event loop with this exit code;
    // why, when not empty, goes to stderr as one line.
    void finish(const QString &reason, int exitCode, const QString &why = QString());

    static const int TimeoutExitCode = 3;

private:
    void onTitleChanged(const QString &title);
    void onPagesLoaded();
    void onPagesSettled();
    void timedOut(int limitMs);
    void saveScreenshot();
    // Work already queued (a deferred EDB opening, say) runs first.
    void finishAfterQueuedWork(const QString &reason, const QString &why);

    PanelHost *m_panelHost;
    EventLog *m_log;
    bool m_hasExitTitle = false;
    QString m_exitTitle;
    bool m_exitWhenLoaded = false;
    QString m_screenshotFile;
    bool m_screenshotPending = false;
    bool m_finished = false;
};

#endif // SCRIPTEDRUN_H
