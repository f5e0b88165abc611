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

int CloudDiskEvents::signalDisk() const
{
    return m_signalDepth > 0 && m_signalDepth <= kMaxSignalDepth ? m_signalDisks[m_signalDepth - 1]
                                                                 : 0;
}

void CloudDiskEvents::enterSignal(int disk)
{
    if (m_signalDepth < kMaxSignalDepth)
        m_signalDisks[m_signalDepth] = disk;
    ++m_signalDepth;
}

void CloudDiskEvents::leaveSignal()
{
    if (m_signalDepth > 0)
        --m_signalDepth;
}
