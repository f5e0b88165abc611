// Ends a scripted run: on a page's title, a time-out, every page loaded or a saved screenshot.
#include "scriptedrun.h"

#include "eventlog.h"
#include "hostlogging.h"
#include "panelhost.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace {
// Time for a page's script to fill the page after its load has finished and
// for the renderer to deliver the frame.
const int kSettleMs = 1200;
} // namespace

ScriptedRun::ScriptedRun(PanelHost *panelHost, EventLog *log, QObject *parent)
    : QObject(parent)
    , m_panelHost(panelHost)
    , m_log(log)
{
    connect(m_panelHost, &PanelHost::pageTitleChanged, this, &ScriptedRun::onTitleChanged);
    connect(m_panelHost, &PanelHost::pagesLoaded, this, &ScriptedRun::onPagesLoaded);
}

void ScriptedRun::setExitTitle(const QString &title)
{
    m_hasExitTitle = true;
    m_exitTitle = title;
}

void ScriptedRun::setTimeout(int milliseconds)
{
    QTimer::singleShot(milliseconds, this,
                       [this] { finish(QStringLiteral("timeout"), TimeoutExitCode); });
}

void ScriptedRun::setScreenshotFile(const QString &fileName)
{
    m_screenshotFile = fileName;
}

void ScriptedRun::setExitWhenLoaded()
{
    m_exitWhenLoaded = true;
}

void ScriptedRun::finish(const QString &reason, int exitCode)
{
    if (m_finished)
        return;
    m_finished = true;
    m_log->recordQuit(reason);
    // Also ends the nested loop of a message box that is still open.
    QCoreApplication::exit(exitCode);
}

void ScriptedRun::onTitleChanged(const QString &title)
{
    if (m_hasExitTitle && title == m_exitTitle)
        finishAfterQueuedWork(QStringLiteral("title"));
}

void ScriptedRun::finishAfterQueuedWork(const QString &reason)
{
    QTimer::singleShot(0, this, [this, reason] {
        QTimer::singleShot(0, this, [this, reason] { finish(reason, 0); });
    });
}

void ScriptedRun::onPagesLoaded()
{
    if (m_exitWhenLoaded)
        finishAfterQueuedWork(QStringLiteral("loaded"));
    if (m_screenshotFile.isEmpty() || m_screenshotPending)
        return;
    m_screenshotPending = true;
    QTimer::singleShot(kSettleMs, this, &ScriptedRun::saveScreenshot);
}

void ScriptedRun::saveScreenshot()
{
    QWidget *panel = m_panelHost->panel();
    if (!panel) {
        qCWarning(lcHost) << "no cloud disk panel to take a screenshot of";
        finish(QStringLiteral("screenshot"), 1);
        return;
    }
    const QPixmap shot = panel->grab();
    if (!shot.save(m_screenshotFile, "PNG")) {
        qCWarning(lcHost).noquote() << "cannot write the screenshot" << m_screenshotFile;
        finish(QStringLiteral("screenshot"), 1);
        return;
    }
    qCInfo(lcHost).noquote() << "screenshot of the cloud disk panel saved to" << m_screenshotFile;
    finish(QStringLiteral("screenshot"), 0);
}
