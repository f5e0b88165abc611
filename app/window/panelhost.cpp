// Drives the cloud disk panel through the manager's four operations and watches its pages for the
// event log.
#include "panelhost.h"

#include "eventlog.h"
#include "hostlogging.h"
#include "iclouddiskmgr.h"
#include "oruwebpage.h"
#include "oruwebview.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

namespace {
const QSize kPanelSize(860, 580);
// How much of a page's console message the event log keeps.
const int kConsoleChars = 4096;
} // namespace

PanelHost::PanelHost(ICloudDiskMgr *manager, QWidget *window, EventLog *log, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
    , m_window(window)
    , m_log(log)
{ }

QWidget *PanelHost::panel() const
{
    return m_panel;
}

bool PanelHost::allPagesLoaded() const
{
    if (m_views.isEmpty())
        return false;
    for (const QPointer<OruWebView> &view : m_views) {
        if (view && !view->isLoadedFinished())
            return false;
    }
    return true;
}

void PanelHost::open()
{
    QWidget *panel = m_manager->createCloudDisk(m_window);
    if (!panel) {
        qCWarning(lcHost) << "the cloud disk manager returned no panel";
        return;
    }
    const bool fresh = panel != m_panel;
    m_panel = panel;
    if (fresh) {
        m_placed = false;
        m_views.clear();
        watchTabs();
    }
    watchPages();
    recordPanel();
    placePanel();
    m_panel->show();
    m_panel->raise();
}

void PanelHost::switchTo(CLOUD_DISK_TYPE type)
{
    m_manager->switchCloudDisk(type);
}

void PanelHost::drop()
{
    m_manager->destroyCloudDisk();
    m_views.clear();
}

void PanelHost::hide()
{
    if (m_panel)
        m_panel->hide();
}

void PanelHost::placePanel()
{
    if (m_placed)
        return;
    m_placed = true;
    // The panel follows its contents' size hint unless the host gives it one.
    if (m_panel->width() < 400 || m_panel->height() < 300)
        m_panel->resize(kPanelSize);
    const QRect screen = (m_window->screen() ? m_window->screen()
                                             : QGuiApplication::primaryScreen())
                             ->availableGeometry();
    QPoint topLeft = m_window->frameGeometry().topRight() + QPoint(12, 0);
    if (topLeft.x() + m_panel->width() > screen.right())
        topLeft.setX(screen.right() - m_panel->width());
    if (topLeft.y() + m_panel->height() > screen.bottom())
        topLeft.setY(screen.bottom() - m_panel->height());
    m_panel->move(qMax(topLeft.x(), screen.left()), qMax(topLeft.y(), screen.top()));
}

void PanelHost::watchPages()
{
    const QList<OruWebView *> views = m_panel->findChildren<OruWebView *>();
    for (OruWebView *view : views) {
        if (m_views.contains(view))
            continue;
        m_views.append(view);
        connect(view, &QWebEngineView::titleChanged, this, &PanelHost::pageTitleChanged);
        connect(view, &OruWebView::signalPageLoadFinished, this, &PanelHost::onPageLoadFinished);
        connect(view->webPage(), &OruWebPage::consoleMessage, this,
                [this](int level, const QString &message, int lineNumber, const QString &sourceId) {
                    QJsonObject event{{QStringLiteral("event"), QStringLiteral("console")},
                                      {QStringLiteral("message"), message.left(kConsoleChars)},
                                      {QStringLiteral("level"), level},
                                      {QStringLiteral("line"), lineNumber},
                                      {QStringLiteral("source"), sourceId.left(kConsoleChars)}};
                    // A page may log megabytes a line; the log keeps the start
                    // and how long the message was.
                    if (message.size() > kConsoleChars)
                        event.insert(QStringLiteral("length"), message.size());
                    m_log->record(event);
                });
    }
}

void PanelHost::watchTabs()
{
    QTabWidget *tabs = m_panel->findChild<QTabWidget *>();
    if (!tabs)
        return;
    connect(tabs, &QTabWidget::currentChanged, this, [this, tabs](int index) {
        m_log->record({{QStringLiteral("event"), QStringLiteral("tab")},
                       {QStringLiteral("index"), index},
                       {QStringLiteral("title"), tabs->tabText(index)}});
    });
}

void PanelHost::recordPanel()
{
    QJsonArray titles;
    if (QTabWidget *tabs = m_panel->findChild<QTabWidget *>()) {
        for (int i = 0; i < tabs->count(); ++i)
            titles.append(tabs->tabText(i));
    }
    m_log->record({{QStringLiteral("event"), QStringLiteral("panel")},
                   {QStringLiteral("objectName"), m_panel->objectName()},
                   {QStringLiteral("tabs"), titles}});
}

void PanelHost::onPageLoadFinished()
{
    if (allPagesLoaded())
        emit pagesLoaded();
}
