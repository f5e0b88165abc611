// Ends a scripted run: on a page's title, a time-out, every page loaded or a saved screenshot.
#include "scriptedrun.h"

#include "eventlog.h"
#include "hostlogging.h"
#include "hostwindow.h"
#include "messagelog.h"
#include "panelhost.h"

#include <QCoreApplication>
#include <QStringList>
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
    connect(m_panelHost, &PanelHost::pagesSettled, this, &ScriptedRun::onPagesSettled);
}

void ScriptedRun::setExitTitle(const QString &title)
{
    m_hasExitTitle = true;
    m_exitTitle = title;
}

void ScriptedRun::setTimeout(int milliseconds, int limitMs)
{
    QTimer::singleShot(milliseconds, this, [this, limitMs] { timedOut(limitMs); });
}

void ScriptedRun::timedOut(int limitMs)
{
    // What the run was still waiting for, as far as the host can tell.
    QStringList awaited;
    if (m_hasExitTitle)
        awaited << QStringLiteral("a page's title to become '%1'").arg(m_exitTitle);
    const int loading = m_panelHost->pagesLoading();
    const int pages = m_panelHost->pageCount();
    if (m_exitWhenLoaded) {
        awaited << QStringLiteral("every page to load (%1 of %2 not loaded)")
                       .arg(m_panelHost->pagesNotLoaded())
                       .arg(pages);
    }
    if (!m_screenshotFile.isEmpty())
        awaited << QStringLiteral("every page to finish loading for the screenshot (%1 of %2 "
                                  "still loading)")
                       .arg(loading)
                       .arg(pages);
    QString why = QStringLiteral("the time-out of %1 ms (--timeout) ran out").arg(limitMs);
    if (!awaited.isEmpty())
        why += QStringLiteral(" while waiting for ") + awaited.join(QStringLiteral(" and "));
    finish(QStringLiteral("timeout"), TimeoutExitCode, why);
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

void ScriptedRun::finish(const QString &reason, int exitCode, const QString &why)
{
    if (m_finished)
        return;
    m_finished = true;
    if (!why.isEmpty())
        std::fprintf(stderr, "classroom-host: %s\n", qPrintable(why));
    m_log->recordQuit(reason);
    // Also ends the nested loop of a message box that is still open.
    QCoreApplication::exit(exitCode);
}

void ScriptedRun::onTitleChanged(const QString &title)
{
    if (m_hasExitTitle && title == m_exitTitle)
        finishWhenShownAndWritten(QStringLiteral("title"),
                                  QStringLiteral("a page's title became '%1'").arg(title));
}

void ScriptedRun::finishWhenShownAndWritten(const QString &reason, const QString &why)
{
    // The page's requests were the last work queued before its title.
    QTimer::singleShot(0, this, [this, reason, why] {
        QTimer::singleShot(0, this, [this, reason, why] {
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
            finish(reason, 0, why);
        });
    });
}

void ScriptedRun::finishAfterQueuedWork(const QString &reason, const QString &why)
{
    QTimer::singleShot(0, this, [this, reason, why] {
        QTimer::singleShot(0, this, [this, reason, why] { finish(reason, 0, why); });
    });
}

void ScriptedRun::onPagesLoaded()
{
    if (m_exitWhenLoaded)
        finishAfterQueuedWork(QStringLiteral("loaded"), QStringLiteral("every page has loaded"));
}

// A page that could not be loaded is shown as the teacher sees it: under the
// notice that says so.
void ScriptedRun::onPagesSettled()
{
    if (m_screenshotFile.isEmpty() || m_screenshotPending)
        return;
    m_screenshotPending = true;
    QTimer::singleShot(kSettleMs, this, &ScriptedRun::saveScreenshot);
}

void ScriptedRun::saveScreenshot()
{
    // A page that started loading again meanwhile (a retry) is waited for.
    if (m_panelHost->pagesLoading() > 0) {
        m_screenshotPending = false;
        return;
    }
    QWidget *panel = m_panelHost->panel();
    if (!panel) {
        qCWarning(lcHost) << "no cloud disk panel to take a screenshot of";
        finish(QStringLiteral("screenshot"), 1,
               QStringLiteral("there is no cloud disk panel to take a screenshot of"));
        return;
    }
    const QPixmap shot = panel->grab();
    if (!shot.save(m_screenshotFile, "PNG")) {
        qCWarning(lcHost).noquote() << "cannot write the screenshot" << m_screenshotFile;
        finish(QStringLiteral("screenshot"), 1,
               QStringLiteral("the screenshot could not be written to %1").arg(m_screenshotFile));
        return;
    }
    qCInfo(lcHost).noquote() << "screenshot of the cloud disk panel saved to" << m_screenshotFile;
    finish(QStringLiteral("screenshot"), 0,
           QStringLiteral("the screenshot of the cloud disk panel is saved to %1")
               .arg(m_screenshotFile));
}
