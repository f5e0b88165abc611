#ifndef EVENTLOG_H
#define EVENTLOG_H

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QVariantList>

class QFile;

// Everything the host receives, as one compact JSON object per line, flushed
// at once so that a reader sees each line as soon as it happened. Every
// record is also announced, for the host's window.
class EventLog : public QObject
{
    Q_OBJECT
public:
    explicit EventLog(QObject *parent = nullptr);
    ~EventLog() override;

    // "-" writes to standard output; an empty name writes nowhere.
    bool open(const QString &fileName, QString *error);

    void record(const QJsonObject &event);
    // The last record; nothing is written after it.
    void recordQuit(const QString &reason);
    // True once a line could not be written in full (a full disk, a closed
    // pipe); the first failure is reported on standard error.
    bool writeFailed() const;

    // Texts as strings, integers as numbers, sizes as [width, height].
    static QJsonValue toJson(const QVariant &value);
    static QJsonArray toJson(const QVariantList &values);

signals:
    void recorded(const QJsonObject &event);

private:
    static QByteArray eventLine(const QJsonObject &event);

    QFile *m_file = nullptr;
    bool m_closed = false;
    bool m_writeFailed = false;
};

#endif // EVENTLOG_H
