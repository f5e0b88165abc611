#ifndef SCRIPTEDRUN_H
#define SCRIPTEDRUN_H

#include <QObject>
#include <QString>

class EventLog;
class PanelHost;

// Ends a scripted run: when a page's title becomes the awaited text, when
// the time is up, or once the panel's screenshot is saved.
class ScriptedRun : public QObject
{
    Q_OBJECT
public:
    ScriptedRun(PanelHost *panelHost, EventLog *log, QObject *parent = nullptr);

    void setExitTitle(const QString &title);
    void setTimeout(int milliseconds);
    void setScreenshotFile(const QString &fileName);

    // Records the quit event and leaves the event loop with this exit code.
    void finish(const QString &reason, int exitCode);

    static const int TimeoutExitCode = 3;

private:
    void onTitleChanged(const QString &title);
    void onPagesLoaded();
    void saveScreenshot();

    PanelHost *m_panelHost;
    EventLog *m_log;
    bool m_hasExitTitle = false;
    QString m_exitTitle;
    QString m_screenshotFile;
    bool m_screenshotPending = false;
    bool m_finished = false;
};

#endif // SCRIPTEDRUN_H
