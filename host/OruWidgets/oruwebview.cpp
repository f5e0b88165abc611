// The host's web view: its page, its web channel and bridge script, and its
// loads (why one failed: oruwebviewfailures.cpp).
#include "oruwebview.h"

#include "orubridgebound.h"
#include "oruwebbridge.h"
#include "oruwebpage.h"
#include "oruwidgetslog.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace {

const char bridgeScriptName[] = "OruWebViewBridge";

// Publishes every object of the channel as window.<name>. Documents that get
// no channel (foreign origins) see webBridgeReady rejected.
const char bootstrapSource[] = R"JS(
(function () {
    if (window.webBridgeReady)
        return;
    window.webBridgeReady = new Promise(function (resolve, reject) {
        if (typeof qt === 'undefined' || !qt.webChannelTransport || typeof QWebChannel === 'undefined') {
            reject(new Error('web bridge unavailable'));
            return;
        }
        // The transport is the page's, not the document's: an answer to a
        // call of the document before can arrive in this one. Each
        // document tags the ids of its calls and drops answers that carry
        // another document's tag.
        var transport = qt.webChannelTransport;
        var tag = Math.random().toString(36).slice(2) + Date.now().toString(36) + ':';
        var ownTransport = {
            send: function (data) {
                // The channel's client puts a call's numeric id last.
                var at = data.lastIndexOf('"id":');
                if (at >= 0 && /^"id":\d+\}$/.test(data.slice(at)))
                    data = data.slice(0, at) + '"id":"' + tag + data.slice(at + 5, -1) + '"}';
                transport.send(data);
            }
        };
        transport.onmessage = function (message) {
            var data = typeof message.data === 'string' ? JSON.parse(message.data) : message.data;
            // 10: the answer to a call.
            if (data.type === 10) {
                if (typeof data.id !== 'string' || data.id.indexOf(tag) !== 0)
                    return;
                data.id = Number(data.id.slice(tag.length));
            }
            if (ownTransport.onmessage)
                ownTransport.onmessage({data: data});
        };
        new QWebChannel(ownTransport, function (channel) {
            Object.keys(channel.objects).forEach(function (name) {
                window[name] = channel.objects[name];
            });
            resolve(channel.objects);
        });
    });
    // Pages that never wait for the bridge must not see an unhandled rejection.
    window.webBridgeReady.catch(function () {});
})();
)JS";

QString webChannelClientSource()
{
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcWebView) << "Qt's web channel client script is missing:" << file.errorString();
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

QWebEngineScript bridgeScript()
{
    QWebEngineScript script;
    script.setName(QString::fromLatin1(bridgeScriptName));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    // The guard of the transport comes first, in the same script: scripts
    // of one injection point run in no fixed order.
    script.setSourceCode(OruBridgeBound::guardScriptSource() + QLatin1Char('\n') +
                         webChannelClientSource() + QLatin1Char('\n') +
                         QString::fromLatin1(bootstrapSource));
    return script;
}

QWebEngineProfile *viewProfile()
{
    QCoreApplication *application = QCoreApplication::instance();
    auto *chosen = application
        ? application->findChild<QWebEngineProfile *>(QLatin1String(OruWebView::profileObjectName),
                                                      Qt::FindDirectChildrenOnly)
        : nullptr;
    return chosen ? chosen : QWebEngineProfile::defaultProfile();
}

// The mouse's own buttons for a step back or forward in the history.
bool isHistoryButton(Qt::MouseButton button)
{
    return button == Qt::BackButton || button == Qt::ForwardButton;
}

} // namespace

const int OruWebView::rendererEndPauseMs;
const char OruWebView::profileObjectName[] = "OruWebViewProfile";
const char OruWebView::freshLoadsProperty[] = "oruFreshLoads";

OruWebView::OruWebView(QWidget *parent)
    : QWebEngineView(parent)
    , m_page(new OruWebPage(viewProfile(), this))
    , m_channel(new QWebChannel(this))
    , m_heldLoad(new QTimer(this))
    , m_alive(QSharedPointer<bool>::create(true))
{
    m_heldLoad->setSingleShot(true);
    connect(m_heldLoad, &QTimer::timeout, this, &OruWebView::loadHeldAddress);
    setPage(m_page);
    m_page->setBridgeChannel(m_channel);
    m_page->scripts().insert(bridgeScript());

    connect(m_page, &QWebEnginePage::loadStarted, this, &OruWebView::onLoadStarted);
    connect(m_page, &QWebEnginePage::loadFinished, this, &OruWebView::onLoadFinished);
    // A host load the server sent off the web: nothing new is shown, as when
    // the server is away.
    connect(m_page, &OruWebPage::hostLoadRefused, this, [this](const QUrl &url) {
        emit loadFailed(url, QStringLiteral("net::ERR_UNSAFE_REDIRECT"), -311);
    });
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, [this] {
        m_loadedFinished = false;
        m_rendererGone = true;
        m_rendererEnd.start();
    });

#if QT_VERSION >= QT_VERSION_CHECK(6, 2, 0)
    connect(m_page, &QWebEnginePage::loadingChanged, this, &OruWebView::onLoadingChanged);
#endif
}

OruWebView::~OruWebView()
{
    m_alive.reset();
    // The page may be inside the engine's call for one of its boxes; it must
    // outlive that call, so it leaves the view and goes once the call returns.
    if (m_page->hasOpenDialog()) {
        m_page->setBridgeChannel(nullptr);
        m_page->setParent(nullptr);
        m_page->deleteLaterAfterDialog();
    }
}

OruWebPage *OruWebView::webPage() const
{
    return m_page;
}

void OruWebView::registerObject(OruWebBridge *object, const QString &name)
{
    if (!object || name.isEmpty()) {
        qCWarning(lcWebView) << "cannot publish" << object << "under" << name;
        return;
    }
    m_channel->registerObject(name, object);
}

void OruWebView::loadHtml(const QString &address)
{
    if (m_rendererEnd.isValid() && !m_rendererEnd.hasExpired(rendererEndPauseMs)) {
        m_heldAddress = address;
        if (!m_heldLoad->isActive())
            m_heldLoad->start(int(qMax<qint64>(1, rendererEndPauseMs - m_rendererEnd.elapsed())));
        return;
    }
    m_heldLoad->stop();
    m_heldAddress.clear();
    startLoad(address);
}

void OruWebView::loadHeldAddress()
{
    QString address;
    address.swap(m_heldAddress);
    // A renderer that ended again meanwhile holds it once more.
    if (!address.isNull())
        loadHtml(address);
}

void OruWebView::startLoad(const QString &address)
{
    const QUrl url = QUrl::fromUserInput(address);
    // The renderer keeps the files of the address it shows and may use them
    // again without asking; only a reload that bypasses the caches fetches
    // them all.
    if (url == this->url() && m_page->profile()->property(freshLoadsProperty).toBool()) {
        m_page->cancelDialog();
        m_page->setHomeUrl(url);
        m_page->triggerAction(QWebEnginePage::ReloadAndBypassCache);
        return;
    }
    m_page->loadFromHost(url);
}

void OruWebView::resendScripts()
{
    const QList<QWebEngineScript> all = m_page->scripts().toList();
    m_page->scripts().clear();
    for (const QWebEngineScript &script : all)
        m_page->scripts().insert(script);
}

bool OruWebView::event(QEvent *event)
{
    // The engine draws and takes input in a child widget of its own, made
    // when a renderer starts: the user's clicks and key presses go there.
    if (event->type() == QEvent::ChildAdded) {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (child->isWidgetType())
            child->installEventFilter(this);
    }
    return QWebEngineView::event(event);
}

bool OruWebView::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            m_page->noteUserClick(widget->mapTo(this, static_cast<QMouseEvent *>(event)->pos()));
        }
        if (isHistoryButton(static_cast<QMouseEvent *>(event)->button()))
            m_page->noteUserHistoryStep();
        break;
    case QEvent::MouseButtonRelease:
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        // Qt 6's engine steps by itself for the mouse's back and forward
        // buttons: the step is the user's.
        if (isHistoryButton(static_cast<QMouseEvent *>(event)->button()))
            m_page->noteUserHistoryStep();
#else
        // Qt 5's engine takes neither the buttons nor, on any Qt, their keys:
        // the view steps, as the user's own move.
        switch (static_cast<QMouseEvent *>(event)->button()) {
        case Qt::BackButton:
            m_page->triggerAction(QWebEnginePage::Back);
            break;
        case Qt::ForwardButton:
            m_page->triggerAction(QWebEnginePage::Forward);
            break;
        default:
            break;
        }
#endif
        break;
    case QEvent::MouseMove:
        m_page->noteUserPointer();
        break;
    case QEvent::KeyPress: {
        m_page->noteUserInput();
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Back))
            m_page->triggerAction(QWebEnginePage::Back);
        else if (key->matches(QKeySequence::Forward))
            m_page->triggerAction(QWebEnginePage::Forward);
        break;
    }
    case QEvent::TouchBegin:
        m_page->noteUserInput();
        break;
    default:
        break;
    }
    return QWebEngineView::eventFilter(watched, event);
}

bool OruWebView::isLoadedFinished() const
{
    return m_loadedFinished;
}

void OruWebView::resetLoadedFinishedFlag()
{
    m_loadedFinished = false;
}

void OruWebView::onLoadStarted()
{
    ++m_loadSerial;
    m_loadedBefore = m_loadedFinished;
    m_loadedFinished = false;
    m_rendererGone = false;
#if QT_VERSION >= QT_VERSION_CHECK(6, 2, 0)
    m_loadStopped = false;
    m_loadFailed = false;
#endif
}

void OruWebView::onLoadFinished(bool ok)
{
    // A navigation the page refused ends as a failed load while the document
    // shown stays as it was: no error to look for, and a document that had
    // loaded still has.
    if (!ok && m_page->takeTopLoadStayed() && !m_rendererGone) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 2, 0)
        m_stayedLoad = m_loadSerial;
#endif
        m_loadedFinished = m_loadedBefore;
        emit signalPageLoadFinished();
        return;
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 2, 0)
    const bool stopped = m_loadStopped;
    m_loadStopped = false;
    if (!ok && stopped && !m_rendererGone) {
        loadWasStopped();
        return;
    }
    m_loadFailed = !ok;
#endif
    m_loadedFinished = ok;
    emit signalPageLoadFinished();
#if QT_VERSION < QT_VERSION_CHECK(6, 2, 0)
    if (!ok && !m_rendererGone)
        readErrorPage(url());
#endif
}

void OruWebView::loadWasStopped()
{
    m_loadedFinished = true;
    emit signalPageLoadFinished();
}
