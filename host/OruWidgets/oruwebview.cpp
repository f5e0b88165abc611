// The host's web view: its page, its web channel and bridge script, and its load failures.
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
#if QT_VERSION >= QT_VERSION_CHECK(6, 2, 0)
#include <QWebEngineLoadingInfo>
#endif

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

#if QT_VERSION < QT_VERSION_CHECK(6, 2, 0)
// Qt 5's loadFinished(false) says nothing of why. The engine's own error page
// knows: its name of the error, or an empty text for any other document (a
// server's error page, a load that was stopped).
const char errorPageCodeSource[] = R"JS(
(function () {
    if (location.protocol !== 'chrome-error:')
        return '';
    // The engine's page for an error status without a document of the
    // server's own names the status.
    var status = /HTTP ERROR ([0-9]{3})/.exec(document.body ? document.body.innerText : '');
    if (status)
        return 'HTTP ' + status[1];
    if (typeof loadTimeData !== 'undefined' && loadTimeData.valueExists('errorCode'))
        return String(loadTimeData.getValue('errorCode'));
    var shown = document.querySelector('.error-code');
    return shown ? shown.textContent.trim() : '';
})()
)JS";

// Asks the document's server for the status of the document's address, in a
// world of the host's own that the page's script cannot reach: "pending"
// until the answer, then its status, 0 without one; "stopped" for a
// document whose load was stopped.
const char statusProbeSource[] = R"JS(
(function () {
    // A server's document, error or not, has had its load event by the time
    // the engine ends the load; a stopped load never gets one, and its server
    // is not asked.
    if (window.__oruStatus === undefined && !performance.timing.loadEventStart)
        window.__oruStatus = 'stopped';
    if (window.__oruStatus === undefined) {
        window.__oruStatus = 'pending';
        fetch(location.href, { method: 'HEAD', cache: 'no-store', credentials: 'same-origin' })
            .then(function (answer) { window.__oruStatus = answer.status; },
                  function () { window.__oruStatus = 0; });
    }
    return String(window.__oruStatus);
})()
)JS";
const int kStatusProbeTries = 50;
const int kStatusProbePauseMs = 100;

// The engine's numbers of the failures a school network brings, which Qt 6
// reports and the error page does not; 0 for the others.
int engineErrorCode(const QString &name)
{
    static const struct
    {
        const char *name;
        int code;
    } codes[] = {
        {"ERR_FAILED", -2},
        {"ERR_TIMED_OUT", -7},
        {"ERR_NETWORK_CHANGED", -21},
        {"ERR_CONNECTION_CLOSED", -100},
        {"ERR_CONNECTION_RESET", -101},
        {"ERR_CONNECTION_REFUSED", -102},
        {"ERR_CONNECTION_ABORTED", -103},
        {"ERR_CONNECTION_FAILED", -104},
        {"ERR_NAME_NOT_RESOLVED", -105},
        {"ERR_INTERNET_DISCONNECTED", -106},
        {"ERR_SSL_PROTOCOL_ERROR", -107},
        {"ERR_ADDRESS_INVALID", -108},
        {"ERR_ADDRESS_UNREACHABLE", -109},
        {"ERR_CONNECTION_TIMED_OUT", -118},
        {"ERR_NAME_RESOLUTION_FAILED", -137},
        {"ERR_UNSAFE_PORT", -312},
        {"ERR_EMPTY_RESPONSE", -324},
    };
    for (const auto &entry : codes) {
        if (name == QLatin1String(entry.name))
            return entry.code;
    }
    return 0;
}
#endif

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
    connect(m_page, &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo &info) {
                // The engine tells a stop after the load's loadFinished(false)
                // (Qt 6.4), or before it.
                if (info.status() == QWebEngineLoadingInfo::LoadStoppedStatus && !m_rendererGone) {
                    if (m_loadFailed) {
                        m_loadFailed = false;
                        loadWasStopped();
                    } else {
                        m_loadStopped = true;
                    }
                    return;
                }
                // A load that fails because its renderer went is no news of
                // the server.
                if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus || m_rendererGone)
                    return;
                // Nor is a navigation the page refused itself: the document
                // shown stays. Qt 6.4 tells loadFinished first, which takes
                // the page's mark; should loadingChanged come first, the
                // mark is still there.
                if (m_stayedLoad == m_loadSerial || m_page->topLoadStays())
                    return;
                if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
                    const int status = info.errorCode();
                    qCInfo(lcWebView) << "error status" << status << "for" << info.url();
                    emit httpErrorLoaded(info.url(), status >= 400 && status < 600 ? status : 0);
                    return;
                }
                qCInfo(lcWebView) << "could not load" << info.url() << info.errorString();
                emit loadFailed(info.url(), info.errorString(), info.errorCode());
            });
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

#if QT_VERSION < QT_VERSION_CHECK(6, 2, 0)
void OruWebView::readErrorPage(const QUrl &failedUrl)
{
    // Not a QPointer: that one stays set until QObject's own destructor, so
    // an answer that comes while the page goes with the view would reach a
    // view that is no longer an OruWebView.
    const QWeakPointer<bool> alive = m_alive;
    OruWebView *const self = this;
    const quint64 serial = m_loadSerial;
    m_page->runJavaScript(
        QString::fromLatin1(errorPageCodeSource),
        [alive, self, serial, failedUrl](const QVariant &result) {
            // A later load, or the view gone, makes the answer moot.
            if (!alive.toStrongRef() || self->m_loadSerial != serial)
                return;
            const QString name = result.toString();
            // An error status, with the engine's page or without.
            if (name.startsWith(QLatin1String("HTTP "))) {
                // midRef() is gone in Qt 6; the copy is a few bytes.
                const int status = name.mid(5).toInt(); // clazy:exclude=qstring-ref
                emit self->httpErrorLoaded(failedUrl, status >= 400 && status < 600 ? status : 0);
                return;
            }
            if (name.isEmpty()) {
                // A document of the server's own, or a load that was
                // stopped: the status tells which.
                self->askStatus(failedUrl, serial, kStatusProbeTries);
                return;
            }
            if (!name.startsWith(QLatin1String("ERR_")) ||
                name == QLatin1String("ERR_HTTP_RESPONSE_CODE_FAILURE")) {
                if (name == QLatin1String("ERR_HTTP_RESPONSE_CODE_FAILURE"))
                    emit self->httpErrorLoaded(failedUrl, 0);
                return;
            }
            const QString error = QLatin1String("net::") + name;
            qCInfo(lcWebView) << "could not load" << failedUrl << error;
            emit self->loadFailed(failedUrl, error, engineErrorCode(name));
        });
}

void OruWebView::askStatus(const QUrl &failedUrl, quint64 serial, int triesLeft)
{
    const QString scheme = failedUrl.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return;
    const QPointer<OruWebView> self(this);
    m_page->runJavaScript(
        QString::fromLatin1(statusProbeSource), QWebEngineScript::ApplicationWorld,
        [self, serial, failedUrl, triesLeft](const QVariant &result) {
            // A page that goes answers with nothing, while its view is going:
            // the view is then only a QWidget, which the pointer may not
            // even be read as, so the answer is looked at first.
            if (!result.isValid() || !self || self->m_loadSerial != serial || self->m_rendererGone)
                return;
            const QString answer = result.toString();
            if (answer == QLatin1String("stopped")) {
                self->loadWasStopped();
                return;
            }
            if (answer == QLatin1String("pending")) {
                if (triesLeft > 1)
                    QTimer::singleShot(kStatusProbePauseMs, self.data(),
                                       [self, serial, failedUrl, triesLeft] {
                                           if (self)
                                               self->askStatus(failedUrl, serial, triesLeft - 1);
                                       });
                return;
            }
            const int status = answer.toInt();
            // Anything but an error status was a load that was stopped.
            if (status < 400 || status >= 600)
                return;
            qCInfo(lcWebView) << "error status" << status << "for" << failedUrl;
            emit self->httpErrorLoaded(failedUrl, status);
        });
}
#endif
