#include "oruwebview.h"

#include "oruwebbridge.h"
#include "oruwebpage.h"
#include "oruwidgetslog.h"

#include <QCoreApplication>
#include <QFile>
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
        new QWebChannel(qt.webChannelTransport, function (channel) {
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
    script.setSourceCode(webChannelClientSource() + QLatin1Char('\n') +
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

} // namespace

const char OruWebView::profileObjectName[] = "OruWebViewProfile";

OruWebView::OruWebView(QWidget *parent)
    : QWebEngineView(parent)
    , m_page(new OruWebPage(viewProfile(), this))
    , m_channel(new QWebChannel(this))
{
    setPage(m_page);
    m_page->setBridgeChannel(m_channel);
    m_page->scripts().insert(bridgeScript());

    connect(m_page, &QWebEnginePage::loadStarted, this, &OruWebView::onLoadStarted);
    connect(m_page, &QWebEnginePage::loadFinished, this, &OruWebView::onLoadFinished);
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            [this] { m_loadedFinished = false; });
}

OruWebView::~OruWebView() = default;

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
    const QUrl url = QUrl::fromUserInput(address);
    m_page->setHomeUrl(url);
    load(url);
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
    m_loadedFinished = false;
}

void OruWebView::onLoadFinished(bool ok)
{
    m_loadedFinished = ok;
    emit signalPageLoadFinished();
}
