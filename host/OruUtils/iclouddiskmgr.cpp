// The cloud disk manager's interface, as the host finds it in the object pool.
#include "iclouddiskmgr.h"

ICloudDiskMgr::ICloudDiskMgr(QObject *parent)
    : QObject(parent)
{ }

ICloudDiskMgr::~ICloudDiskMgr() = default;
