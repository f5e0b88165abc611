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
