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

signals:
    // One event: its kind (one of kKinds) and its fields, as the event log
    // writes them beside the kind, e.g. "retry" with {"attempt": 1,
    // "delayMs": 2000, "url": "..."}.
    void pageEvent(const QString &kind, const QJsonObject &fields);
};

#endif // CLOUDDISKEVENTS_H
