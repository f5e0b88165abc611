#ifndef CLOUDDISKEVENTS_H
#define CLOUDDISKEVENTS_H

#include <QJsonObject>
#include <QObject>
#include <QString>

// What went wrong with a cloud disk page on its way to the user, for the
// host: a load that failed, a retry, a call the plugin refused, an alert it
// sent the page, a renderer ended or restarted. The plugin puts one object of
// this class into the object pool beside its manager; a host that files these
// events finds it there (PluginManager::getObject<CloudDiskEvents>()) and
// connects to pageEvent. The plugin also writes each event as a warning line
// of its log ("<kind> <compact JSON object>") for the people who read logs;
// that text is for reading, the signal is the host's road.
//
// It also tells which page a request of the manager's came from. The
// manager's signals (clouddisksignals.h) relay the pages' own signals, so a
// receiver's QObject::sender() is the manager whatever the page. While the
// manager emits a page's request, signalDisk() is that page's disk type: the
// plugin connects each page's signals to enterSignal() ahead of the relay and
// to leaveSignal() after it, and Qt calls a signal's connections in the order
// they were made.
class CloudDiskEvents : public QObject
{
    Q_OBJECT
public:
    // The kinds the plugin reports, in the order the page reference lists them.
    static const char *const kKinds[];
    static const int kKindCount;

    explicit CloudDiskEvents(QObject *parent = nullptr);
    ~CloudDiskEvents() override;

    // Emits pageEvent; the plugin calls it, in the thread the event happened
    // in (the GUI thread).
    void report(const QString &kind, const QJsonObject &fields);

    // The disk type (CLOUD_DISK_TYPE) of the tab whose page sent the request
    // the manager is emitting now. Read it in a slot directly connected to
    // one of the manager's signals (the default connection in the GUI
    // thread; a queued slot runs after the signal and reads 0). It is 0
    // during a signal no page sent (the panel's close button asks for
    // hideCloudDisk itself) and between signals.
    int signalDisk() const;
    // The plugin brackets each relayed page signal with these: a request
    // handled while another is being delivered (a nested event loop in a
    // host's slot) gets its own disk, and the outer one's comes back after it.
    void enterSignal(int disk);
    void leaveSignal();

signals:
    // One event: its kind (one of kKinds) and its fields, as the event log
    // writes them beside the kind, e.g. "retry" with {"attempt": 1,
    // "delayMs": 2000, "url": "..."}.
    void pageEvent(const QString &kind, const QJsonObject &fields);

private:
    // Deeper nesting than this is counted but told as 0: never a wrong disk.
    static const int kMaxSignalDepth = 8;
    int m_signalDisks[kMaxSignalDepth] = {};
    int m_signalDepth = 0;
};

#endif // CLOUDDISKEVENTS_H
