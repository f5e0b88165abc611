#include "oruwebpage.h"

#include "orudesktophandoffs.h"
#include "oruwidgetslog.h"

#include <QDesktopServices>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QInputDialog>
#include <QMessageBox>
#include <QTimer>
#include <QWebEngineScript>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <QWebEngineProfile>
#include <QWebChannel>

#include <functional>

namespace {

// The page a new window would get: it only catches the address the window
// was opened for and hands it to its owner. Qt asks for the new page before
// it tells the address, so this is the only place to learn it. A window that
// never navigates (window.open(''), or opened and closed again) would keep a
// whole page alive, so it goes after a short time or when it closes.
class WindowRequestPage : public QWebEnginePage
{
public:
    WindowRequestPage(QWebEngineProfile *profile, QObject *parent, int timeoutMs,
                      std::function<void(const QUrl &)> onRequest)
        : QWebEnginePage(profile, parent)
        , m_onRequest(std::move(onRequest))
    {
        connect(this, &QWebEnginePage::windowCloseRequested, this, &QObject::deleteLater);
        QTimer::singleShot(timeoutMs, this, [this] {
            m_onRequest = nullptr;
            deleteLater();
        });
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        if (isMainFrame && m_onRequest) {
            const auto onRequest = std::move(m_onRequest);
            m_onRequest = nullptr;
            onRequest(url);
            deleteLater();
        }
        return false;
    }

private:
    std::function<void(const QUrl &)> m_onRequest;
};

// Runs before any script of a document, in a world of its own, in every frame:
// it stops the document's own beforeunload handlers, so that no page can hold
// a reload or its own drop behind a leave-page question. Listeners of all
// worlds share the window's list, and this one is the first in it.
const char noLeavePageQuestionSource[] = R"JS(
window.addEventListener('beforeunload', function (event) {
    event.stopImmediatePropagation();
}, true);
)JS";

QWebEngineScript noLeavePageQuestionScript()
{
    QWebEngineScript script;
    script.setName(QStringLiteral("OruWebPageNoLeavePageQuestion"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(QString::fromLatin1(noLeavePageQuestionSource));
    return script;
}

bool isAboutUrl(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("about"), Qt::CaseInsensitive) == 0;
}

bool isWebScheme(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

#if QT_VERSION >= QT_VERSION_CHECK(5, 14, 0)
// Learns who started each navigation of the top frame; only the request
// knows its initiator, the navigation request does not.
class OruTopNavigationGuard : public QWebEngineUrlRequestInterceptor
{
public:
    explicit OruTopNavigationGuard(OruWebPage *page)
        : QWebEngineUrlRequestInterceptor(page)
        , m_page(page)
    { }

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
            return;
        if (m_page->mayMoveTop(info.requestUrl(), info.initiator()))
            return;
        // A blocked request would replace the document with an error page;
        // a redirect that acceptNavigationRequest() refuses leaves it as it is.
        QUrl refused = info.requestUrl();
        refused.setFragment(QStringLiteral("refused-top-navigation"));
        m_page->m_refusedTopMove = refused;
        info.redirect(refused);
    }

private:
    OruWebPage *m_page;
};
#endif

const int OruWebPage::windowRequestTimeoutMs;
const int OruWebPage::maxPendingWindowRequests;
const int OruWebPage::dialogRepeatMs;
const int OruWebPage::maxRepeatedDialogs;
const int OruWebPage::blankReturnMs;

OruWebPage::OruWebPage(QObject *parent)
    : OruWebPage(QWebEngineProfile::defaultProfile(), parent)
{ }

OruWebPage::OruWebPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
{
    // A navigation that was allowed but never replaced the document (a
    // download, an empty answer) must not leave the home document cut off.
    connect(this, &QWebEnginePage::loadFinished, this, [this] {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        // Qt 6's engine crashes when the channel is taken from a document
        // that the engine put at about:blank by itself; such a document has
        // no script of its own and is brought back (onUrlChanged()).
        if (isAboutUrl(url()))
            return;
#endif
        updateBridgeAccess(url());
    });
    // A new document starts with no box and a clean record.
    connect(this, &QWebEnginePage::loadStarted, this, [this] {
        cancelDialog();
        m_dialogsRefused = false;
        m_repeatedDialogs = 0;
    });
    connect(this, &QWebEnginePage::urlChanged, this, &OruWebPage::onUrlChanged);
    scripts().insert(noLeavePageQuestionScript());
#if QT_VERSION >= QT_VERSION_CHECK(5, 14, 0)
    setUrlRequestInterceptor(new OruTopNavigationGuard(this));
#endif
}

OruWebPage::~OruWebPage()
{
    delete m_dialog.data();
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
    QWebChannel *wanted = m_bridgeChannel && isHomeOrigin(mainFrameUrl) ? m_bridgeChannel.data()
                                                                        : nullptr;
    if (webChannel() != wanted)
        setWebChannel(wanted);
}

int OruWebPage::pendingWindowRequests() const
{
    return m_pendingWindowRequests;
}

bool OruWebPage::mayMoveTop(const QUrl &url, const QUrl &initiator)
{
    // The host's own loads have no initiator; the home origin's documents
    // move their top as before.
    if (initiator.isEmpty() || !initiator.isValid() || isHomeOrigin(initiator))
        return true;
    if (userActedWithin(userMoveWindowMs))
        return true;
    qCInfo(lcWebView) << "refused a move of the top document by a frame of"
                      << initiator.toDisplayString() << "to" << url.toDisplayString();
    return false;
}

bool OruWebPage::hasOpenDialog() const
{
    return m_dialogOpen;
}

void OruWebPage::cancelDialog()
{
    if (!m_dialogLoop)
        return;
    m_dialogAccepted = false;
    m_dialogLoop->quit();
}

void OruWebPage::deleteLaterAfterDialog()
{
    if (!m_dialogLoop) {
        deleteLater();
        return;
    }
    m_deleteAfterDialog = true;
    cancelDialog();
}

QWidget *OruWebPage::viewWidget() const
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return QWebEngineView::forPage(this);
#else
    return view();
#endif
}

bool OruWebPage::mayShowDialog(const QUrl &securityOrigin)
{
    if (m_dialogsRefused || m_dialogLoop)
        return false;
    // A view in a hidden tab or a hidden panel shows nothing.
    QWidget *view = viewWidget();
    if (!view || view->window()->isHidden() || !view->isVisibleTo(view->window())) {
        qCInfo(lcWebView) << "answered a box of a page that is not shown with cancel:"
                          << securityOrigin.toDisplayString();
        return false;
    }
    if (m_lastDialogClosed.isValid() && !m_lastDialogClosed.hasExpired(dialogRepeatMs))
        ++m_repeatedDialogs;
    else
        m_repeatedDialogs = 0;
    if (m_repeatedDialogs > maxRepeatedDialogs) {
        m_dialogsRefused = true;
        qCInfo(lcWebView) << "the page keeps asking for boxes; it gets cancel answers until it "
                             "loads again:"
                          << securityOrigin.toDisplayString();
        return false;
    }
    return true;
}

bool OruWebPage::runDialog(DialogKind kind, const QUrl &securityOrigin, const QString &text,
                           const QString &defaultValue, QString *result)
{
    if (!mayShowDialog(securityOrigin))
        return false;
    QWidget *view = viewWidget();
    const QString title = tr("The page at %1 says")
                              .arg(securityOrigin.host().isEmpty()
                                       ? securityOrigin.toDisplayString()
                                       : securityOrigin.host());
    QDialog *box = nullptr;
    QInputDialog *input = nullptr;
    if (kind == DialogKind::Prompt) {
        input = new QInputDialog(view);
        input->setLabelText(text);
        input->setTextValue(defaultValue);
        box = input;
    } else {
        auto *message = new QMessageBox(view);
        message->setIcon(kind == DialogKind::Alert ? QMessageBox::Information
                                                   : QMessageBox::Question);
        message->setText(text);
        message->setTextFormat(Qt::PlainText);
        message->setStandardButtons(
            kind == DialogKind::Alert ? QMessageBox::Ok : QMessageBox::Ok | QMessageBox::Cancel);
        box = message;
    }
    box->setWindowTitle(title);
    // Only the page's script waits for the answer; the host's windows, the
    // panel around the view and its other pages stay usable.
    box->setWindowModality(Qt::NonModal);
    box->setObjectName(QStringLiteral("OruWebPageDialog"));

    QEventLoop loop;
    m_dialog = box;
    m_dialogLoop = &loop;
    m_dialogAccepted = false;
    connect(box, &QDialog::finished, &loop, [this, &loop](int code) {
        m_dialogAccepted = code == QDialog::Accepted || code == QMessageBox::Ok;
        loop.quit();
    });
    connect(box, &QObject::destroyed, &loop, &QEventLoop::quit);
    // A box of a view that is hidden (its tab left, its panel closed) ends.
    m_watchedView = view;
    view->installEventFilter(this);
    setDialogOpen(true);
    box->show();
    loop.exec();

    m_dialogLoop = nullptr;
    if (m_watchedView)
        m_watchedView->removeEventFilter(this);
    const bool accepted = m_dialogAccepted && !m_deleteAfterDialog;
    if (accepted && input && result)
        *result = input->textValue();
    delete m_dialog.data();
    m_lastDialogClosed.start();
    setDialogOpen(false);
    if (m_deleteAfterDialog)
        deleteLater();
    return accepted;
}

bool OruWebPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedView && event->type() == QEvent::Hide)
        cancelDialog();
    return QWebEnginePage::eventFilter(watched, event);
}

void OruWebPage::setDialogOpen(bool open)
{
    if (m_dialogOpen == open)
        return;
    m_dialogOpen = open;
    emit dialogOpenChanged(open);
}

bool OruWebPage::isEngineScheme(const QUrl &url) const
{
    static const char *const shownSchemes[] = {"http",  "https", "file", "qrc",
                                               "about", "data",  "blob", "filesystem"};
    const QString scheme = url.scheme().toLower();
    for (const char *shown : shownSchemes) {
        if (scheme == QLatin1String(shown))
            return true;
    }
    // A scheme the application serves itself is shown in the page too.
    return profile()->urlSchemeHandler(scheme.toLatin1()) != nullptr;
}

OruWebPage::LinkDecision OruWebPage::decide(const QUrl &url, NavigationType type) const
{
    switch (m_policy) {
    case OpenInView:
        return LinkDecision::Open;
    case StayOnOrigin:
        return isHomeOrigin(url) ? LinkDecision::Open : LinkDecision::Drop;
    case OpenInDesktop:
        return type == NavigationTypeLinkClicked ? LinkDecision::Desktop : LinkDecision::Open;
    case DesktopForForeign:
        return isHomeOrigin(url) ? LinkDecision::Open : LinkDecision::Desktop;
    }
    return LinkDecision::Drop;
}

bool OruWebPage::handToDesktop(const QUrl &url)
{
    return handOff(url, "opening on the desktop as asked:");
}

bool OruWebPage::handOff(const QUrl &url, const char *openingLine)
{
    if (!isWebScheme(url)) {
        qCInfo(lcWebView) << "dropped a link that is not http(s):" << url.toDisplayString();
        return false;
    }
    // Bounds what pages can start on the desktop, whatever they try.
    QString why;
    if (!OruDesktopHandOffs::forApplication()->take(&why)) {
        qCInfo(lcWebView).noquote() << "dropped a link," << why << ":" << url.toDisplayString();
        return false;
    }
    qCInfo(lcWebView) << openingLine << url.toDisplayString();
    QDesktopServices::openUrl(url);
    emit linkHandedToDesktop(url);
    return true;
}

void OruWebPage::noteUserInput()
{
    m_lastUserInput.start();
    OruDesktopHandOffs::forApplication()->noteUserInput();
}

bool OruWebPage::userActedWithin(int ms) const
{
    return m_lastUserInput.isValid() && !m_lastUserInput.hasExpired(ms + 1);
}

bool OruWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // The engine would give an address it cannot show to the desktop by
    // itself, past the policy and the host's hand-off; only http(s) goes
    // there, and only through handOff().
    if (!isEngineScheme(url)) {
        qCInfo(lcWebView) << "dropped an address the page cannot show:" << url.toDisplayString();
        return false;
    }

    // Frames inside the document load what the document asks for; they never
    // see the published objects.
    if (!isMainFrame)
        return true;

#if QT_VERSION >= QT_VERSION_CHECK(5, 14, 0)
    if (type == NavigationTypeRedirect && !m_refusedTopMove.isEmpty() && url == m_refusedTopMove) {
        m_refusedTopMove.clear();
        return false;
    }
#endif
    // The top document may not turn itself into one of no origin of ours
    // (data:, another scheme); only the host's own loads go anywhere.
    if (type != NavigationTypeTyped && !isWebScheme(url) && !isHomeOrigin(url)) {
        qCInfo(lcWebView) << "refused a move of the top document to" << url.toDisplayString();
        return false;
    }

    // The host's own load() calls are trusted; loadHtml() also moves the home.
    LinkDecision decision = type == NavigationTypeTyped ? LinkDecision::Open : decide(url, type);
    switch (decision) {
    case LinkDecision::Open:
        m_acceptedTopUrl = url;
        updateBridgeAccess(url);
        return true;
    case LinkDecision::Desktop:
        handOff(url, "opening on the desktop:");
        return false;
    case LinkDecision::Drop:
        qCInfo(lcWebView) << "stayed on" << m_homeUrl.toDisplayString() << "instead of opening"
                          << url.toDisplayString();
        return false;
    }
    return false;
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

QWebEnginePage *OruWebPage::createWindow(WebWindowType type)
{
    Q_UNUSED(type)
    if (m_pendingWindowRequests >= maxPendingWindowRequests) {
        qCInfo(lcWebView) << "refused a new window," << m_pendingWindowRequests
                          << "are still waiting for their address";
        return nullptr;
    }
    auto *request = new WindowRequestPage(profile(), this, windowRequestTimeoutMs,
                                          [this](const QUrl &url) { openWindowUrl(url); });
    ++m_pendingWindowRequests;
    connect(request, &QObject::destroyed, this, [this] { --m_pendingWindowRequests; });
    return request;
}

void OruWebPage::openWindowUrl(const QUrl &url)
{
    switch (decide(url, NavigationTypeLinkClicked)) {
    case LinkDecision::Open:
        // There is only one view: the window's address replaces the document.
        setUrl(url);
        break;
    case LinkDecision::Desktop:
        handOff(url, "opening on the desktop:");
        break;
    case LinkDecision::Drop:
        qCInfo(lcWebView) << "did not open a window for" << url.toDisplayString();
        break;
    }
}

void OruWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level,
                                          const QString &message, int lineNumber,
                                          const QString &sourceID)
{
    emit consoleMessage(static_cast<int>(level), message, lineNumber, sourceID);
}


void OruWebPage::javaScriptAlert(const QUrl &securityOrigin, const QString &msg)
{
    runDialog(DialogKind::Alert, securityOrigin, msg, QString(), nullptr);
}

bool OruWebPage::javaScriptConfirm(const QUrl &securityOrigin, const QString &msg)
{
    return runDialog(DialogKind::Confirm, securityOrigin, msg, QString(), nullptr);
}

bool OruWebPage::javaScriptPrompt(const QUrl &securityOrigin, const QString &msg,
                                  const QString &defaultValue, QString *result)
{
    return runDialog(DialogKind::Prompt, securityOrigin, msg, defaultValue, result);
}
