// The page itself: its home origin, which documents get the bridge, the
// host's own loads and the user's input that the view reports. The link
// policy, window requests, top-document guard and boxes have files of their
// own (see oruwebpage.h).
#include "oruwebpage.h"

#include "orubridgebound.h"
#include "orudesktophandoffs.h"
#include "orupagelines.h"
#include "orutopdocumentguard.h"
#include "oruwidgetslog.h"

#include <QDialog>
#include <QPoint>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
#include <QWebEngineDownloadRequest>
#else
#include <QWebEngineDownloadItem>
#endif

#include <memory>

namespace {

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
using Download = QWebEngineDownloadRequest;
#else
using Download = QWebEngineDownloadItem;
#endif

bool isAboutUrl(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("about"), Qt::CaseInsensitive) == 0;
}

// The views accept no download, and the engine cancels and drops one that
// nobody accepts, without a word. One watch per profile (its pages share the
// downloads; a download's page is not always safe to ask for: Qt 6.4 ends
// the process when the page has gone) writes a line for each download that
// the engine dropped or someone cancelled, and none for one a handler of the
// host's own accepted.
void watchDownloads(QWebEngineProfile *profile)
{
    const QLatin1String name("OruDownloadWatch");
    if (profile->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *watch = new QObject(profile);
    watch->setObjectName(name);
    const auto lines = std::make_shared<OruPageLines>();
    QObject::connect(
        profile, &QWebEngineProfile::downloadRequested, watch, [watch, lines](Download *download) {
            const QUrl url = download->url();
            const QPointer<Download> kept(download);
            // After every handler of the signal, and the engine's end of the
            // unaccepted download.
            QTimer::singleShot(0, watch, [kept, url, lines] {
                if (kept && kept->state() != Download::DownloadCancelled)
                    return;
                int leftOut = 0;
                if (lines->take("download", &leftOut))
                    qCInfo(lcWebView).noquote()
                        << QStringLiteral("cancelled a download, the panel keeps no files: ") +
                            OruPageText::loggable(url) + OruPageLines::leftOutNote(leftOut);
            });
        });
}

} // namespace

const int OruWebPage::userMoveWindowMs;
const int OruWebPage::blankReturnMs;
const quint32 OruWebPage::idleChannelWorld;

OruWebPage::OruWebPage(QObject *parent)
    : OruWebPage(QWebEngineProfile::defaultProfile(), parent)
{ }

OruWebPage::OruWebPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
    , m_guard(new OruTopDocumentGuard(this))
{
    // A navigation that was allowed but never replaced the document (a
    // download, an empty answer) must not leave the home document cut off.
    connect(this, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        m_guard->topLoadFinished();
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        // A document that Qt 6's engine put at about:blank by itself has no
        // script of its own and is brought back (onUrlChanged()); the
        // bridge stays as it is until then.
        if (isAboutUrl(url()))
            return;
#endif
        updateBridgeAccess(url());
        // Where the frames are, before the user's first click.
        if (ok)
            m_guard->readFrameLayout();
    });
    // A new document starts with no box; the record of the page's asking
    // lasts until the host loads it again.
    connect(this, &QWebEnginePage::loadStarted, this, &OruWebPage::cancelDialog);
    // A script sent to a renderer that has gone is never answered, and holds
    // up the answers to later ones.
    connect(this, &QWebEnginePage::renderProcessTerminated, m_guard,
            [this] { m_guard->setRendererGone(true); });
    connect(this, &QWebEnginePage::loadStarted, m_guard,
            [this] { m_guard->setRendererGone(false); });
    connect(this, &QWebEnginePage::urlChanged, this, &OruWebPage::onUrlChanged);
    connect(m_guard, &OruTopDocumentGuard::frameLayoutRead, this, &OruWebPage::frameLayoutRead);
    insertNoLeavePageQuestionScript();
    scripts().insert(OruTopDocumentGuard::documentMarkScript());
    scripts().insert(m_guard->topHistoryScript());
    scripts().insert(m_guard->frameInputScript());
#if QT_VERSION >= QT_VERSION_CHECK(5, 14, 0)
    setUrlRequestInterceptor(m_guard);
#endif
    watchDownloads(profile);
}

OruWebPage::~OruWebPage()
{
    delete m_dialog.data();
}

bool OruWebPage::takeTopLoadStayed()
{
    const bool stayed = m_topLoadStays;
    m_topLoadStays = false;
    return stayed;
}

bool OruWebPage::topLoadStays() const
{
    return m_topLoadStays;
}

OruWebPage::OpenLinkPolicy OruWebPage::openLinkPolicy() const
{
    return m_policy;
}

void OruWebPage::setOpenLinkPolicy(OpenLinkPolicy policy)
{
    m_policy = policy;
}

QUrl OruWebPage::homeUrl() const
{
    return m_homeUrl;
}

void OruWebPage::setHomeUrl(const QUrl &url)
{
    m_homeUrl = url;
}

bool OruWebPage::isHomeOrigin(const QUrl &url) const
{
    if (!m_homeUrl.isValid() || !url.isValid())
        return false;
    return url.scheme().compare(m_homeUrl.scheme(), Qt::CaseInsensitive) == 0 &&
        url.host().compare(m_homeUrl.host(), Qt::CaseInsensitive) == 0 &&
        url.port(defaultPort(url)) == m_homeUrl.port(defaultPort(m_homeUrl));
}

int OruWebPage::defaultPort(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http"))
        return 80;
    if (scheme == QLatin1String("https"))
        return 443;
    return -1;
}

void OruWebPage::setBridgeChannel(QWebChannel *channel)
{
    m_bridgeChannel = channel;
    updateBridgeAccess(url());
}

QWebChannel *OruWebPage::bridgeChannel() const
{
    return m_bridgeChannel;
}

void OruWebPage::updateBridgeAccess(const QUrl &mainFrameUrl)
{
    // Only documents of the home origin may talk to the published objects;
    // the channel is taken away before a foreign document is created.
    if (m_bridgeChannel && isHomeOrigin(mainFrameUrl)) {
        if (webChannel() != m_bridgeChannel)
            setWebChannel(m_bridgeChannel);
        return;
    }
    // A page that never had a channel has no document that could speak to
    // one. Once it has had one, it is never left without: a document that
    // still holds the transport and sends its first message after the page
    // had no channel any more ends Qt 6's engine (SIGSEGV), and the message
    // of a document made just before the channel went can arrive after. The
    // bridge gives way to an empty channel in a world no script of the page
    // runs in: such a message reaches no object, and new documents of the
    // page see no transport.
    if (!webChannel() || webChannel() == m_idleChannel)
        return;
    if (!m_idleChannel)
        m_idleChannel = new QWebChannel(this);
    setWebChannel(m_idleChannel, idleChannelWorld);
}

void OruWebPage::loadFromHost(const QUrl &url)
{
    // The engine holds a new load until the document's script runs again.
    cancelDialog();
    resetDialogRecord();
    setHomeUrl(url);
    load(url);
}

void OruWebPage::triggerAction(WebAction action, bool checked)
{
    switch (action) {
    case Reload:
    case ReloadAndBypassCache:
        resetDialogRecord();
        m_guard->hostLoadStarting(url());
        break;
    case Back:
    case Forward:
        m_guard->hostHistoryMoveStarting();
        break;
    default:
        break;
    }
    QWebEnginePage::triggerAction(action, checked);
}

void OruWebPage::refuseHostRedirect(const QUrl &url)
{
    qCInfo(lcWebView).noquote() << "refused the server's redirect of"
                                << OruPageText::loggable(m_homeUrl) << "to"
                                << OruPageText::loggable(url) << "as it leads off http(s)";
    emit hostLoadRefused(m_homeUrl);
}

void OruWebPage::hostRedirectFollowed(const QUrl &from, const QUrl &to)
{
    qCInfo(lcWebView).noquote() << "followed the server's redirect of"
                                << OruPageText::loggable(from) << "to" << OruPageText::loggable(to);
    // The school's server says where its page is: that origin is home now,
    // and its document gets the bridge.
    if (!isHomeOrigin(to)) {
        setHomeUrl(to);
        updateBridgeAccess(to);
    }
}

void OruWebPage::noteUserInput()
{
    m_guard->noteUserInput(QPoint(), true);
    OruDesktopHandOffs::forApplication()->noteUserInput();
}

void OruWebPage::noteUserClick(const QPoint &pos)
{
    m_guard->noteUserInput(pos, false);
    OruDesktopHandOffs::forApplication()->noteUserInput();
}

void OruWebPage::noteUserHistoryStep()
{
    m_guard->hostHistoryMoveStarting();
}

void OruWebPage::noteUserPointer()
{
    m_guard->noteUserPointer();
}

bool OruWebPage::userActedWithin(int ms) const
{
    return m_guard->userActedWithin(ms);
}

void OruWebPage::onUrlChanged(const QUrl &url)
{
    if (isHomeOrigin(url)) {
        m_homeDocument = url;
        return;
    }
    // The engine moves the top document to about: addresses without asking
    // acceptNavigationRequest(); one the page did not let through is the
    // document's own move, undone here.
    if (!isAboutUrl(url) ||
        url.adjusted(QUrl::RemoveFragment) == m_acceptedTopUrl.adjusted(QUrl::RemoveFragment))
        return;
    qCInfo(lcWebView) << "refused a move of the top document to" << url.toDisplayString();
    if (m_homeDocument.isEmpty())
        return;
    if (m_lastBlankReturn.isValid() && !m_lastBlankReturn.hasExpired(blankReturnMs)) {
        qCInfo(lcWebView) << "left the top document on" << url.toDisplayString()
                          << "as the document brought back moved there again:"
                          << m_homeDocument.toDisplayString();
        return;
    }
    m_lastBlankReturn.start();
    const QUrl home = m_homeDocument;
    // Started once the engine's signal has returned, and only while the
    // document is still blank (the host may have loaded another meanwhile).
    QTimer::singleShot(0, this, [this, home] {
        if (isAboutUrl(this->url()))
            setUrl(home);
    });
}

void OruWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level,
                                          const QString &message, int lineNumber,
                                          const QString &sourceID)
{
    if (message == QLatin1String(OruTopDocumentGuard::documentMark)) {
        m_guard->topDocumentCreated();
        return;
    }
    if (m_guard->takeReport(message))
        return;
    qint64 chars = 0;
    if (OruBridgeBound::readRefusalNotice(message, &chars)) {
        int leftOut = 0;
        if (m_lines.take("bridge call", &leftOut))
            qCInfo(lcWebView).noquote()
                << "refused a call of" << chars << "characters to the published objects,"
                << "longer than the bound of"
                << QString::number(OruBridgeBound::maxCallChars) +
                    OruPageLines::leftOutNote(leftOut);
        emit bridgeCallRefused(chars);
        return;
    }
    emit consoleMessage(static_cast<int>(level), message, lineNumber, sourceID);
}
