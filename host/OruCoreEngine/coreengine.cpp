// The host's core engine: the cloud disk pages' addresses and the basic connection's signals.
#include "coreengine.h"

#include <QUrl>
#include <QUrlQuery>

namespace OruEngine {

CoreEngine *CoreEngine::instance()
{
    static CoreEngine engine;
    return &engine;
}

CoreEngine::CoreEngine()
{
    // Queued connections carry the disk type by value.
    qRegisterMetaType<CLOUD_DISK_TYPE>("CLOUD_DISK_TYPE");
}

CoreEngine::~CoreEngine() = default;

QString CoreEngine::getCloudDiskUrlPrefix()
{
    return m_urlPrefix;
}

QString CoreEngine::getCloudDiskPageUrl(CLOUD_DISK_TYPE type, quint64 courseId, quint64 classroomId,
                                        quint64 folderId)
{
    // The signal goes out here too, so listeners also learn of requests that got no page.
    if (m_pageBaseUrl.isEmpty()) {
        emit cloudDiskPageUrlRequested(type, courseId, classroomId, folderId, QString());
        return QString();
    }
    QUrl url(m_pageBaseUrl);
    // Starting from the URL's own query keeps its items: a base ending in ?lang=en, with
    // MY_CLOUD_DISK, course 7, classroom 9 and folder 0, ends in
    // ?lang=en&type=4&course=7&classroom=9&folder=0. Items are appended, so a type item already in
    // the base stays beside the new one.
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("type"), QString::number(static_cast<int>(type)));
    query.addQueryItem(QStringLiteral("course"), QString::number(courseId));
    query.addQueryItem(QStringLiteral("classroom"), QString::number(classroomId));
    query.addQueryItem(QStringLiteral("folder"), QString::number(folderId));
    url.setQuery(query);
    const QString address = url.toString(QUrl::FullyEncoded);
    emit cloudDiskPageUrlRequested(type, courseId, classroomId, folderId, address);
    return address;
}

void CoreEngine::setCloudDiskUrlPrefix(const QString &prefix)
{
    m_urlPrefix = prefix;
}

QString CoreEngine::cloudDiskPageBaseUrl() const
{
    return m_pageBaseUrl;
}

void CoreEngine::setCloudDiskPageBaseUrl(const QString &baseUrl)
{
    m_pageBaseUrl = baseUrl;
}

void CoreEngine::raiseBasicBreakdown()
{
    emit signalBasicBreakdown();
}

void CoreEngine::raiseBasicReconnected()
{
    emit signalBasicReconnected();
}

void CoreEngine::raiseRefreshCloudDisk(CLOUD_DISK_TYPE type)
{
    emit signalRefreshCloudDisk(type);
}

} // namespace OruEngine
