#ifndef EVENTLOG_H
#define EVENTLOG_H

#include "keptlog.h"
#include "shownsignal.h"

#include <QJsonArray>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QSize>
#include <QVariantList>

#include <initializer_list>
#include <string>

// Everything the host receives, as one compact JSON object per line, each
// line handed to the file's KeptLog before the host goes on, so that a
// process killed next loses none. Every record is also announced, for the
// host's window.
class EventLog : public QObject
{
    Q_OBJECT
public:
    // One argument of a manager signal as the event log records it: a text,
    // an integer, or a size (as [width, height]). It only refers to a text,
    // which has to outlive the call it is passed to.
    class Arg
    {
    public:
        Arg(const QString &text)
            : m_kind(Text)
            , m_text(&text)
        { }
        Arg(int number)
            : m_kind(Number)
            , m_number(number)
        { }
        Arg(const QSize &size)
            : m_kind(Size)
            , m_size(size)
        { }

        QVariant toVariant() const;
        QJsonValue toJson() const;
        void appendJson(std::string &out) const;
        // As the window's list keeps it, the text shared.
        ShownSignal::Value kept() const;

    private:
        enum Kind { Text, Number, Size } m_kind;
        const QString *m_text = nullptr;
        int m_number = 0;
        QSize m_size;
    };

    explicit EventLog(QObject *parent = nullptr);
    ~EventLog() override;

    // "-" writes to standard output; an empty name writes nowhere. A file
    // gets a keeper when keeperProgram names one (see KeptLog).
    bool open(const QString &fileName, QString *error,
              const std::string &keeperProgram = std::string());

    // Times the lines from this clock's start (the host's), rather than from
    // the log's making.
    void setStartClock(const QElapsedTimer &clock);

    // Any event; "event" names its kind. The line has "event" first, the
    // other members in the object's order (by key), then "disk" (the tab's
    // disk type, for the lines a page caused) and last "ms", the
    // milliseconds since the start.
    void record(const QJsonObject &event);
    // A manager signal, {"event":"signal","args":[...],"name":name}, written
    // straight from its arguments, with "disk" when a page sent it (disk is
    // not 0).
    void recordSignal(const char *name, std::initializer_list<Arg> args, int disk = 0);
    // The last record; nothing is written after it.
    void recordQuit(const QString &reason);
    // Waits until the file holds every line, then tells whether one could
    // not be written in full (a full disk, a closed pipe); the first failure
    // is reported on standard error.
    bool writeFailed();

    // Texts as strings, integers as numbers, sizes as [width, height].
    static QJsonValue toJson(const QVariant &value);
    static QJsonArray toJson(const QVariantList &values);

signals:
    // Every record; a manager signal's is put together only while something
    // is connected here.
    void recorded(const QJsonObject &event);
    // Every record but a manager signal's as one line of the window's list
    // (without the time).
    void summarized(const QString &summary);
    // A manager signal's record, for the window's list to make into a line
    // when it shows it.
    void signalShown(const ShownSignal &signal);

private:
    void writeLine();
    // The line's tail: "disk" where the event has one, then "ms".
    void appendWhenAndWhere(const QJsonObject &event);

    void reportFailure();

    std::string m_line;
    KeptLog m_log;
    int m_fd = -1;
    bool m_ownsFd = false;
    bool m_closed = false;
    bool m_writeFailed = false;
    QElapsedTimer m_clock;
};

#endif // EVENTLOG_H
