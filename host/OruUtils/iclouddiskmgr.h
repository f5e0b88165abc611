#ifndef ICLOUDDISKMGR_H
#define ICLOUDDISKMGR_H

#include "clouddisktype.h"

#include <QObject>

class QWidget;

// The service a cloud disk plugin puts into the object pool. The host drives
// the cloud disk panel only through these four operations.
class ICloudDiskMgr : public QObject
{
    Q_OBJECT
public:
    explicit ICloudDiskMgr(QObject *parent);
    ~ICloudDiskMgr() override;

public slots:
    virtual QWidget *createCloudDisk(QWidget *parent) = 0;
    virtual void destroyCloudDisk() = 0;
    virtual QWidget *getCloudDisk() = 0;
    virtual void switchCloudDisk(CLOUD_DISK_TYPE type) = 0;
};

#endif // ICLOUDDISKMGR_H
