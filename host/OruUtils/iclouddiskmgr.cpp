/*
 * Hands the parent to QObject, which deletes the manager along with it.
 */
#include "iclouddiskmgr.h"

ICloudDiskMgr::ICloudDiskMgr(QObject *parent)
    : QObject(parent)
{ }

ICloudDiskMgr::~ICloudDiskMgr() = default;
