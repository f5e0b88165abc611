// The renderer watch's pages that share one renderer: the watch of loads,
// shown or hidden, that do not finish in time, the end of a renderer shared
// with the shown page, whose pages the verdict counts against, and the order
// in which the pages load again.
#include "cloudrendererwatch.h"

#include "clouddiskwidget.h"
#include "cloudretryseries.h"
#include "oruwebpage.h"
#include "oruwebview.h"

#include <QList>
#include <QPointer>
#include <QTimer>

namespace {

const char kSharedRenderer[] = "its renderer was shared with a page that did not answer";

} // namespace

void CloudRendererWatch::setUpLoadWatch()
{
    m_loadWatch->setObjectName(QStringLiteral("loadWatch"));
    m_loadWatch->setSingleShot(true);
    connect(m_loadWatch, &QTimer::timeout, this, &CloudRendererWatch::loadWatchTimeOut);
}

void CloudRendererWatch::startLoadWatch()
{
    // A load that follows one that never finished (the time-out's reload)
    // keeps the older one's age.
    if (!m_loadAge.isValid())
        m_loadAge.start();
    m_loadWatch->start(m_page->loadTimeOutMs());
}

// A hidden page's load is not timed out by the page widget: one stuck in a
// renderer that it shares with the shown page freezes that page too.
void CloudRendererWatch::loadWatchTimeOut()
{
    // Pages waiting for this page wait no longer than a load's time-out.
    releaseWaitingPages();
    if (m_webView->isLoadedFinished() || m_resting || !m_goneReason.isEmpty())
        return;
    probeRenderer();
}

void CloudRendererWatch::releaseWaitingPages()
{
    const QList<QPointer<CloudRendererWatch>> waiting = m_waitingPages;
    m_waitingPages.clear();
    for (const QPointer<CloudRendererWatch> &watch : waiting) {
        if (!watch || watch->m_resting)
            continue;
        // The engine has not told this page yet that its renderer went.
        if (!watch->rendererGone()) {
            watch->m_reloadWhenEnded = true;
            continue;
        }
        // A page the user has shown meanwhile is already on its way.
        if (!watch->m_page->showsLoadedPage() && !watch->m_page->loadUnderWay())
            watch->m_page->reloadWithSpinner();
    }
}

QList<CloudRendererWatch *> CloudRendererWatch::sharingWatches(qint64 pid) const
{
    QList<CloudRendererWatch *> sharing;
    const QList<CloudRendererWatch *> all = m_page->window()->findChildren<CloudRendererWatch *>();
    for (CloudRendererWatch *other : all) {
        if (other != this && other->rendererPid() == pid)
            sharing << other;
    }
    return sharing;
}

bool CloudRendererWatch::loadStuck() const
{
    return !m_resting && m_goneReason.isEmpty() && !m_webView->isLoadedFinished() &&
        m_loadAge.isValid();
}

bool CloudRendererWatch::loadStuckBefore(const CloudRendererWatch *other) const
{
    return loadStuck() && (!other->loadStuck() || m_loadAge.elapsed() > other->m_loadAge.elapsed());
}

// The renderer has been sent its end. A new load would go to the same busy
// process, so each page is loaded again once the engine has noticed: the
// shown page first, the others once it has loaded, so that a page that hangs
// its renderer again cannot keep the shown one from loading.
void CloudRendererWatch::endSharedRenderer(CloudRendererWatch *shown,
                                           const QList<CloudRendererWatch *> &sharing)
{
    QList<CloudRendererWatch *> pages = sharing;
    pages.prepend(this);
    // The shown page first: the others wait for it only if it loads again.
    if (shown) {
        pages.removeOne(shown);
        pages.prepend(shown);
    }
    bool shownLoadsAgain = false;
    // A hidden page's verdict is its own. The shown page's goes to the pages
    // whose loads were stuck before its own: those hung the renderer. Where
    // that cannot be told (loads that began together), each page whose load
    // is stuck takes it; a page that then loads and answers is cleared.
    QList<CloudRendererWatch *> blamed;
    if (shown == this) {
        for (CloudRendererWatch *other : sharing) {
            if (other->loadStuckBefore(this))
                blamed << other;
        }
        if (blamed.isEmpty() && loadStuck()) {
            for (CloudRendererWatch *other : sharing) {
                if (other->loadStuck())
                    blamed << other;
            }
            blamed << this;
        }
    }
    if (blamed.isEmpty())
        blamed << this;
    for (CloudRendererWatch *page : qAsConst(pages)) {
        // No second verdict on the process that is going, and no page let
        // go before the engine has told that it went.
        page->stopProbe();
        page->m_loadWatch->stop();
        page->m_awayUrl.clear();
        const bool hung = blamed.contains(page);
        page->m_endReason = QLatin1String(hung ? kNoAnswer : kSharedRenderer);
        page->m_reloadWhenEnded = false;
        if (hung && page->takeVerdict()) {
            page->m_retries->rest(page->m_webView->webPage()->homeUrl());
            continue;
        }
        if (shownLoadsAgain && page != shown) {
            shown->m_waitingPages << page;
            continue;
        }
        page->m_reloadWhenEnded = true;
        if (page == shown)
            shownLoadsAgain = true;
    }
}
