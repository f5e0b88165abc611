// The web profile the cloud disk views use: fresh and in memory for scripted runs, named or default
// otherwise.
#include "webprofile.h"

#include "hostlogging.h"
#include "hostoptions.h"
#include "oruwebview.h"

#include <QDir>
#include <QWebEngineProfile>

namespace WebProfile {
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
    // teacher's run keeps the engine's caching. The views' pages ask for
    // this in their own requests: a request interceptor of the profile that
    // changed them would keep the engine from asking the pages' guard of
    // their top documents, and every frame could then move the top.
    if (options.noCache || (options.isScripted() && options.profileDir.isEmpty()))
        used->setProperty(OruWebView::freshLoadsProperty, true);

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
