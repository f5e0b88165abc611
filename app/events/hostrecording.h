#ifndef HOSTRECORDING_H
#define HOSTRECORDING_H

class EventLog;
class ManagerSignals;

// What the host receives, into the event log: the calls that reach the
// host's own services and the cloud disk manager's signals.
namespace HostRecording {

// Page addresses given out by the core engine, the model's showImage and
// showEdb, and every message box shown.
void recordHostCalls(EventLog *log);
void recordManagerSignals(ManagerSignals *managerSignals, EventLog *log);

} // namespace HostRecording

#endif // HOSTRECORDING_H
