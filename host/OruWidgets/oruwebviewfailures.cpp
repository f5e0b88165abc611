// How the view learns why a load failed: Qt 6's loading info; on Qt 5 the
// engine's error page and, for a document of the server's own, its status.
#include "oruwebview.h"

#include "oruwebpage.h"
#include "oruwidgetslog.h"

#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWebEngineScript>
#if QT_VERSION >= QT_VERSION_CHECK(6, 2, 0)
#include <QWebEngineLoadingInfo>
#endif

namespace {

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

} // namespace

#if QT_VERSION >= QT_VERSION_CHECK(6, 2, 0)
void OruWebView::onLoadingChanged(const QWebEngineLoadingInfo &info)
{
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
}
#endif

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
