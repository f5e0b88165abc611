// Tells whether a box runs its event loop anywhere in the application, and
// waits, for the renderer watch, until none does.
#include "cloudboxwait.h"

#include "oruwebpage.h"

#include <QApplication>
#include <QList>
#include <QTimer>
#include <QWidget>

namespace {

// How often an open box is looked at again.
const int kBoxPollMs = 200;

} // namespace

CloudBoxWait::CloudBoxWait(QObject *parent)
    : QObject(parent)
    , m_poll(new QTimer(this))
{
    m_poll->setInterval(kBoxPollMs);
    connect(m_poll, &QTimer::timeout, this, &CloudBoxWait::look);
}

// While a box runs its loop inside a call from the web engine, the engine
// delivers nothing else to the GUI thread; any other box may be such a one.
bool CloudBoxWait::boxLoopRuns()
{
    if (QApplication::activeModalWidget())
        return true;
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        const QList<OruWebPage *> pages = window->findChildren<OruWebPage *>();
        for (OruWebPage *page : pages) {
            if (page->hasOpenDialog())
                return true;
        }
    }
    return false;
}

void CloudBoxWait::start()
{
    m_poll->start();
}

void CloudBoxWait::stop()
{
    m_poll->stop();
}

bool CloudBoxWait::isWaiting() const
{
    return m_poll->isActive();
}

void CloudBoxWait::look()
{
    if (boxLoopRuns())
        return;
    m_poll->stop();
    emit closed();
}
