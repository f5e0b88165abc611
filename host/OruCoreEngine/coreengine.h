#ifndef ORUENGINE_COREENGINE_H
#define ORUENGINE_COREENGINE_H

// The host's core engine, as the plugin sees it.

#include "clouddisktype.h"

#include <QObject>
#include <QString>

namespace OruEngine {

// The host's core engine: where the cloud disk pages are, and the state of
// the host's basic connection.
class CoreEngine : public QObject
{
    Q_OBJECT
public:
    static CoreEngine *instance();

    // Text the cloud disk puts in front of the relative file addresses that
    // its pages hand over.
    virtual QString getCloudDiskUrlPrefix();
    // The page for a disk, lesson and folder: the base address with the query
    // items type, course, classroom and folder added in decimal. A query that
    // the base already has is kept. Without a base (the default, until the
    // host sets one) there is no page: the answer is empty.
    virtual QString getCloudDiskPageUrl(CLOUD_DISK_TYPE type, quint64 courseId, quint64 classroomId,
                                        quint64 folderId);

    // Both empty until the host sets them.
    void setCloudDiskUrlPrefix(const QString &prefix);
    QString cloudDiskPageBaseUrl() const;
    void setCloudDiskPageBaseUrl(const QString &baseUrl);

    // Raise the engine's signals, as the host's connection code does.
    void raiseBasicBreakdown();
    void raiseBasicReconnected();
    void raiseRefreshCloudDisk(CLOUD_DISK_TYPE type);

signals:
    void signalBasicBreakdown();
    void signalBasicReconnected();
    void signalRefreshCloudDisk(CLOUD_DISK_TYPE type);
    // Every getCloudDiskPageUrl call, with its arguments and its answer.
    void cloudDiskPageUrlRequested(CLOUD_DISK_TYPE type, quint64 courseId, quint64 classroomId,
                                   quint64 folderId, const QString &url);

protected:
    CoreEngine();
    ~CoreEngine() override;

private:
    QString m_urlPrefix;
    QString m_pageBaseUrl;
};

} // namespace OruEngine

#endif // ORUENGINE_COREENGINE_H
