#include "scriptedrun.h"

#include "eventlog.h"
#include "hostlogging.h"
#include "hostwindow.h"
#include "messagelog.h"
#include "panelhost.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace {
// Time for a page's script to fill the page after its load has finished and
// for the renderer to deliver the frame.
const int kSettleMs = 1200;
// A window that is not on screen never paints its list.
const int kPaintWaitMs = 2000;
const char kEndClockVariable[] = "CLASSROOM_END_CLOCK";

void printEndClock()
{
    if (!qEnvironmentVariableIsSet(kEndClockVariable))
        return;
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const double ms =
        double(std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count()) / 1000;
    std::printf("end-clock %.3f\n", ms);
    std::fflush(stdout);
}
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

void ScriptedRun::setHostWindow(HostWindow *window)
{
    m_window = window;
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
        finishWhenShownAndWritten(QStringLiteral("title"));
}

void ScriptedRun::finishWhenShownAndWritten(const QString &reason)
{
    // The page's requests were the last work queued before its title.
    QTimer::singleShot(0, this, [this, reason] {
        QTimer::singleShot(0, this, [this, reason] {
            if (m_window)
                m_window->showQueuedEvents();
            QElapsedTimer waited;
            waited.start();
            while (m_window && !m_window->listPainted() && waited.elapsed() < kPaintWaitMs)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            // Both wait until their files hold every line so far.
            MessageLog::writeFailed();
            m_log->writeFailed();
            printEndClock();
            finish(reason, 0);
        });
    });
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
