#ifndef PAGESIGNALRELAY_H
#define PAGESIGNALRELAY_H

#include "clouddiskevents.h"

#include <QObject>

// Relays a signal of the panel's (a page's request, or the close button's
// click) to the target's signal, and tells the pool's event object the disk
// the request came from for as long as the relay runs: diskOf() gives it,
// 0 for none. The host reads it (CloudDiskEvents::signalDisk) while the
// manager's signal, relayed on from the panel's, reaches its receiver. The
// relay itself stays a direct signal-to-signal connection; the disk costs
// two more calls of the source's signal, made before and after the relay
// because Qt calls a signal's connections in the order they were made.
// Without an event object only the relay is made.
template<typename Source, typename Signal, typename Target, typename TargetSignal, typename DiskOf>
void relayWithDisk(Source *source, Signal signal, Target *target, TargetSignal targetSignal,
                   CloudDiskEvents *events, DiskOf diskOf)
{
    if (events) {
        QObject::connect(source, signal, events,
                         [events, diskOf] { events->enterSignal(diskOf()); });
    }
    QObject::connect(source, signal, target, targetSignal);
    if (events)
        QObject::connect(source, signal, events, [events] { events->leaveSignal(); });
}

#endif // PAGESIGNALRELAY_H
