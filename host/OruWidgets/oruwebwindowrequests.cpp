// The page's new-window requests: a window never gets a view of its own; its
// address is judged like a link and opened in the page's view, handed to the
// desktop or dropped.
#include "oruwebpage.h"

#include "oruwidgetslog.h"

#include <QTimer>

#include <functional>

const int OruWebPage::windowRequestTimeoutMs;
const int OruWebPage::maxPendingWindowRequests;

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

} // namespace

int OruWebPage::pendingWindowRequests() const
{
    return m_pendingWindowRequests;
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
