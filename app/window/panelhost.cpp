// Drives the cloud disk panel through the manager's four operations and watches its pages for the
// event log.
#include "panelhost.h"

#include "eventlog.h"
#include "hostlogging.h"
#include "iclouddiskmgr.h"
#include "orupagelines.h"
#include "oruwebpage.h"
#include "oruwebview.h"

#include "coreengine.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QJsonArray>
#include <QJsonObject>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

namespace {
const QSize kPanelSize(860, 580);
// The console text by which the host's watch in a page says that failures
// wait to be collected; a page that writes it only has nothing collected.
const char kResourceDoorbell[] = "\u2063classroom-host: resource failures";
const char kResourceWatchName[] = "ClassroomHostResourceWatch";
// At most this many failed files of one document are told.
const int kMaxResourceFailures = 50;
// How long a loaded page's missing files may wait for the server to tell
// their status before the page counts as done without them.
const int kResourceCheckWaitMs = 5000;

// How many of the views still there pass the test.
template<typename Test>
int countViews(const QList<QPointer<OruWebView>> &views, Test test)
{
    int count = 0;
    for (const QPointer<OruWebView> &view : views)
        count += view && test(view.data()) ? 1 : 0;
    return count;
}

// Watches, in a world of the host's own that the page's script cannot reach,
// for the scripts, style sheets and images of the document that fail to
// load. Only the engine's own error events count (a page can dispatch an
// "error" event of its own, never a trusted one). A file of the document's
// own origin is asked for once more, by HEAD, for its status.
const char kResourceWatchSource[] = R"JS(
(function () {
    if (window.__classroomResourceWatch)
        return;
    // checking: the files whose status the server has still to tell.
    var watch = window.__classroomResourceWatch = { failures: [], checking: 0 };
    var told = 0;
    var tell = function (failure) {
        watch.failures.push(failure);
        console.debug(DOORBELL);
    };
    window.addEventListener('error', function (event) {
        if (!event.isTrusted || told >= LIMIT)
            return;
        var element = event.target;
        var kind = '', url = '';
        if (element instanceof HTMLScriptElement) {
            kind = 'script'; url = element.src;
        } else if (element instanceof HTMLLinkElement && /stylesheet/i.test(element.rel)) {
            kind = 'stylesheet'; url = element.href;
        } else if (element instanceof HTMLImageElement) {
            kind = 'image'; url = element.currentSrc || element.src;
        }
        if (!kind || !url)
            return;
        ++told;
        var address;
        try { address = new URL(url, location.href); } catch (e) { return; }
        if (address.origin !== location.origin || !/^https?:$/.test(address.protocol)) {
            tell({ url: address.href, kind: kind, error: 'not loaded' });
            return;
        }
        ++watch.checking;
        fetch(address.href, { method: 'HEAD', cache: 'no-store', credentials: 'same-origin' })
            .then(function (answer) {
                --watch.checking;
                tell(answer.ok ? { url: address.href, kind: kind, error: 'not loaded' }
                               : { url: address.href, kind: kind, httpStatus: answer.status });
            }, function () {
                --watch.checking;
                tell({ url: address.href, kind: kind, error: 'no answer' });
            });
    }, true);
})();
)JS";

QWebEngineScript resourceWatch()
{
    QString source = QString::fromLatin1(kResourceWatchSource);
    source.replace(QLatin1String("DOORBELL"),
                   QStringLiteral("'%1'").arg(QString::fromUtf8(kResourceDoorbell)));
    source.replace(QLatin1String("LIMIT"), QString::number(kMaxResourceFailures));
    QWebEngineScript script;
    script.setName(QLatin1String(kResourceWatchName));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(source);
    return script;
}
// How much of a page's console message the event log keeps.
const int kConsoleChars = 4096;
} // namespace

PanelHost::PanelHost(ICloudDiskMgr *manager, QWidget *window, EventLog *log, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
    , m_window(window)
    , m_log(log)
{
    connect(OruEngine::CoreEngine::instance(), &OruEngine::CoreEngine::cloudDiskPageUrlRequested,
            this, [this](CLOUD_DISK_TYPE type, quint64, quint64, quint64, const QString &address) {
                // As the view reads the address it is given.
                if (!address.isEmpty())
                    m_diskOfAddress.insert(QUrl::fromUserInput(address), int(type));
            });
}

int PanelHost::diskOf(const OruWebView *view) const
{
    return m_diskOfAddress.value(view->webPage()->homeUrl(), 0);
}

QWidget *PanelHost::panel() const
{
    return m_panel;
}

bool PanelHost::allPagesLoaded() const
{
    return !m_views.isEmpty() && pagesNotLoaded() == 0;
}

int PanelHost::pageCount() const
{
    return countViews(m_views, [](const OruWebView *) { return true; });
}

int PanelHost::pagesNotLoaded() const
{
    return countViews(m_views, [](const OruWebView *view) { return !view->isLoadedFinished(); });
}

int PanelHost::pagesLoading() const
{
    return countViews(m_loading, [](const OruWebView *) { return true; });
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
        m_loading.clear();
        m_checking.clear();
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
    m_loading.clear();
    m_checking.clear();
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
        // A page's first load may have been asked for before the host watches.
        if (!view->isLoadedFinished() && !view->url().isEmpty())
            m_loading.append(view);
        connect(view, &QWebEngineView::loadStarted, this, [this, view] {
            // The files of the document that goes are no longer waited for.
            m_checking.removeAll(view);
            if (!m_loading.contains(view))
                m_loading.append(view);
        });
        connect(view, &QWebEngineView::titleChanged, this, &PanelHost::pageTitleChanged);
        connect(view, &OruWebView::signalPageLoadFinished, this, [this, view] {
            m_loading.removeAll(view);
            // The page is done once the server has told the status of each
            // of its missing files, so that their lines come before a
            // scripted run ends; a server slow to tell is not waited for
            // long.
            if (!m_checking.contains(view))
                m_checking.append(view);
            collectResourceFailures(view);
            const QPointer<OruWebView> guarded(view);
            QTimer::singleShot(kResourceCheckWaitMs, this, [this, guarded] {
                if (guarded && m_checking.contains(guarded))
                    resourcesChecked(guarded);
            });
        });
        view->page()->scripts().insert(resourceWatch());
        connect(view->webPage(), &OruWebPage::consoleMessage, this,
                [this, view](int level, const QString &message, int lineNumber,
                             const QString &sourceId) {
                    if (message == QString::fromUtf8(kResourceDoorbell)) {
                        collectResourceFailures(view);
                        return;
                    }
                    // Controls and bidi marks as \uXXXX text, as in the
                    // host's other lines: JSON would write the C1 and bidi
                    // ones raw, to reach a terminal or turn a line round.
                    QJsonObject event{{QStringLiteral("event"), QStringLiteral("console")},
                                      {QStringLiteral("message"),
                                       OruPageText::loggable(message.left(kConsoleChars))},
                                      {QStringLiteral("level"), level},
                                      {QStringLiteral("line"), lineNumber},
                                      {QStringLiteral("source"),
                                       OruPageText::loggable(sourceId.left(kConsoleChars))}};
                    if (const int disk = diskOf(view))
                        event.insert(QStringLiteral("disk"), disk);
                    // A page may log megabytes a line; the log keeps the start
                    // and how long the message was.
                    if (message.size() > kConsoleChars)
                        event.insert(QStringLiteral("length"), message.size());
                    m_log->record(event);
                });
    }
}

void PanelHost::collectResourceFailures(OruWebView *view)
{
    const QPointer<OruWebView> guarded(view);
    view->page()->runJavaScript(
        QStringLiteral("(function (watch) {"
                       "  return watch ? { failures: watch.failures.splice(0),"
                       "                   checking: watch.checking }"
                       "               : { failures: [], checking: 0 };"
                       "})(window.__classroomResourceWatch)"),
        QWebEngineScript::ApplicationWorld, [this, guarded](const QVariant &result) {
            // A page that goes answers with nothing, while its view is going:
            // the view is then only a QWidget, which the pointer may not
            // even be read as, so the answer is looked at first.
            if (!result.isValid() || !guarded)
                return;
            const QVariantMap answer = result.toMap();
            recordResourceFailures(guarded, answer.value(QStringLiteral("failures")).toList());
            if (answer.value(QStringLiteral("checking")).toInt() <= 0 &&
                m_checking.contains(guarded))
                resourcesChecked(guarded);
        });
}

void PanelHost::resourcesChecked(OruWebView *view)
{
    m_checking.removeAll(view);
    onPageLoadFinished();
}

void PanelHost::recordResourceFailures(OruWebView *view, const QVariantList &entries)
{
    // Only the files of the page's own document, the one the plugin
    // asked for, not of a document the page went on to.
    const QUrl home = view->webPage()->homeUrl();
    const QUrl shown = view->url();
    if (shown.scheme() != home.scheme() || shown.host() != home.host() ||
        shown.port() != home.port() || shown.path() != home.path())
        return;
    const int disk = diskOf(view);
    for (const QVariant &entry : entries) {
        const QVariantMap failure = entry.toMap();
        const QString kind = failure.value(QStringLiteral("kind")).toString();
        if (kind != QLatin1String("script") && kind != QLatin1String("stylesheet") &&
            kind != QLatin1String("image"))
            continue;
        QJsonObject event{{QStringLiteral("event"), QStringLiteral("resourceFailed")},
                          {QStringLiteral("url"),
                           failure.value(QStringLiteral("url")).toString().left(kConsoleChars)},
                          {QStringLiteral("kind"), kind}};
        const int status = failure.value(QStringLiteral("httpStatus")).toInt();
        const QString error = failure.value(QStringLiteral("error")).toString();
        if (status >= 400 && status < 600)
            event.insert(QStringLiteral("httpStatus"), status);
        else if (error == QLatin1String("no answer"))
            event.insert(QStringLiteral("error"), error);
        else
            event.insert(QStringLiteral("error"), QStringLiteral("not loaded"));
        if (disk)
            event.insert(QStringLiteral("disk"), disk);
        m_log->record(event);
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
    m_checking.removeAll(nullptr);
    if (!m_checking.isEmpty())
        return;
    if (allPagesLoaded())
        emit pagesLoaded();
    m_loading.removeAll(nullptr);
    if (m_loading.isEmpty())
        emit pagesSettled();
}
