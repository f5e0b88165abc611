// The pool object through which the cloud disk plugin tells the host of its
// failures and recovery steps (see clouddiskevents.h).
#include "clouddiskevents.h"

const char *const CloudDiskEvents::kKinds[] = {"loadFailed", "retry", "refused", "alert",
                                               "renderer"};
const int CloudDiskEvents::kKindCount = int(sizeof(kKinds) / sizeof(kKinds[0]));

CloudDiskEvents::CloudDiskEvents(QObject *parent)
    : QObject(parent)
{ }

CloudDiskEvents::~CloudDiskEvents() = default;

void CloudDiskEvents::report(const QString &kind, const QJsonObject &fields)
{
    emit pageEvent(kind, fields);
}
