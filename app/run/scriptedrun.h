#ifndef SCRIPTEDRUN_H
#define SCRIPTEDRUN_H

#include <QObject>
#include <QString>

class EventLog;
class PanelHost;

// Ends a scripted run: when a page's title becomes the awaited text, when
// the time is up, once every page has loaded, or once the panel's screenshot
// is saved.
class ScriptedRun : public QObject
{
    Q_OBJECT
public:
    ScriptedRun(PanelHost *panelHost, EventLog *log, QObject *parent = nullptr);

    void setExitTitle(const QString &title);
    void setTimeout(int milliseconds);
    void setScreenshotFile(const QString &fileName);
    void setExitWhenLoaded();

    // Records the quit event and leaves the event loop with this exit code.
    void finish(const QString &reason, int exitCode);

    static const int TimeoutExitCode = 3;

private:
    void onTitleChanged(const QString &title);
    void onPagesLoaded();
    void saveScreenshot();
    // Work already queued (a deferred EDB opening, say) runs first.
    void finishAfterQueuedWork(const QString &reason);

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
