#ifndef CLOUDDISKTYPE_H
#define CLOUDDISKTYPE_H

#include <QMetaType>

// The host's cloud disks. Passed by value between the host and the plugin.
enum CLOUD_DISK_TYPE {
    MY_CLOUD_DISK = 4, // the user's own disk
    COMPANY_CLOUD_DISK = 5, // the school's disk
    LIBRARY_CLOUD_DISK = 6 // the library
};

Q_DECLARE_METATYPE(CLOUD_DISK_TYPE)

#endif // CLOUDDISKTYPE_H
