// The web profile the cloud disk views use: fresh and in memory for scripted runs, named or default
// otherwise.
#include "webprofile.h"

#include "hostlogging.h"
#include "hostoptions.h"
#include "oruwebview.h"

#include <QDir>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>

namespace WebProfile {
namespace {

// Asks for every resource afresh: the web engine's HTTP cache takes a request
// that says "no-cache" as one to send to the server, whatever it holds, and
// the server is not asked whether a copy is still good.
class FreshRequests : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QString scheme = info.requestUrl().scheme();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            return;
        info.setHttpHeader("Cache-Control", "no-cache");
        info.setHttpHeader("Pragma", "no-cache");
        // The renderer keeps files of its own and asks whether its copy is
        // still good; a server that goes by the file's time may say so of an
        // edit saved within the same second. Without a valid condition the
        // server sends the file.
        info.setHttpHeader("If-Modified-Since", QByteArray());
        info.setHttpHeader("If-None-Match", QByteArray());
    }
};

} // namespace

QWebEngineProfile *setUp(const HostOptions &options, QObject *application)
{
    QWebEngineProfile *made = nullptr;
    if (!options.profileDir.isEmpty()) {
        const QString folder = QDir(options.profileDir).absolutePath();
        made = new QWebEngineProfile(QStringLiteral("classroom-host"), application);
        made->setPersistentStoragePath(folder);
        made->setCachePath(QDir(folder).filePath(QStringLiteral("cache")));
    } else if (options.isScripted()) {
        // Off the record: a memory cache, no cookies or storage on disk.
        made = new QWebEngineProfile(application);
    }
    if (made)
        made->setObjectName(QLatin1String(OruWebView::profileObjectName));
    QWebEngineProfile *used = made ? made : QWebEngineProfile::defaultProfile();
    // Nothing cached outlives the run. A cache in memory rather than none:
    // Qt 6.4's web engine leaves one of two pages loading at once from the
    // same server unanswered when a profile on disk has no cache at all.
    if (options.noCache)
        used->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    // With --no-cache, and in a scripted run (unless it names a profile to
    // keep its cache in), every load (the panel's Reload too) fetches every
    // file of the page again, so that an edited script shows at once; a
    // teacher's run keeps the engine's caching.
    if (options.noCache || (options.isScripted() && options.profileDir.isEmpty())) {
        // The application keeps it: a profile may still ask it while it goes.
        used->setUrlRequestInterceptor(new FreshRequests(application));
        used->setProperty(OruWebView::freshLoadsProperty, true);
    }

    if (used->isOffTheRecord()) {
        qCInfo(lcHost).noquote() << "web profile: a fresh one in memory, kept by no other run";
    } else {
        qCInfo(lcHost).noquote() << "web profile: storage in" << used->persistentStoragePath()
                                 << "and"
                                 << (used->httpCacheType() == QWebEngineProfile::DiskHttpCache
                                         ? QStringLiteral("HTTP cache in %1").arg(used->cachePath())
                                         : QStringLiteral("no HTTP cache on disk"));
    }
    return made;
}

} // namespace WebProfile
