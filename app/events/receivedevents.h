#ifndef RECEIVEDEVENTS_H
#define RECEIVEDEVENTS_H

#include "shownsignal.h"

#include <QAbstractListModel>
#include <QVector>
#include <QString>
#include <QTimer>

// The lines of the host window's list of received events. Lines are queued
// and added in batches, so that a burst of requests costs the list one
// insertion and one repaint per batch instead of one per event; while a
// flood goes on, the batches come less often, as nobody reads a list that
// moves by hundreds of lines at a time. Only the last lines are kept, in a
// ring, so that a batch costs the list what it adds and no move of the
// lines before it; a first line then says how many earlier ones are only in
// the event log.
class ReceivedEvents : public QAbstractListModel
{
    Q_OBJECT
public:
    static const int kDefaultMaxLines = 10000;
    static const int kBatchIntervalMs = 75;
    // A batch of at least kFloodLines makes the next one wait
    // kFloodIntervalMs; a smaller one brings back kBatchIntervalMs.
    static const int kFloodLines = 100;
    static const int kFloodIntervalMs = 300;

    explicit ReceivedEvents(QObject *parent = nullptr, int maxLines = kDefaultMaxLines);

    // Queues a line; it shows with the next batch.
    void append(const QString &line);
    // Queues "<time>  <text>": put together only when the view shows it, so
    // that a burst of events costs no copy of each text.
    void append(const QString &time, const QString &text);
    // Queues a manager signal, made into "<time>  name(…)" only when the
    // view shows it.
    void append(const QString &time, const ShownSignal &signal);
    // Adds the queued lines now.
    void flush();

    // Lines waiting for the next batch.
    int queuedCount() const { return int(m_queued.size()); }
    // Lines no longer kept.
    int earlierCount() const { return m_earlier; }
    // How long the next batch waits after its first line.
    int batchIntervalMs() const { return m_batchTimer.interval(); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // One line of the list; moved in memory as a whole.
    struct Line
    {
        QString time; // shared by the lines of one second
        QString text; // unless the line is a signal's
        ShownSignal signal;
    };

signals:
    // A batch was added; the view scrolls once per batch.
    void batchAdded();

private:
    int noteRows() const { return m_earlier > 0 ? 1 : 0; }
    Line &queueLine();
    void lineQueued();
    // The kept line at place row (0: the oldest kept).
    const Line &kept(int row) const { return m_lines.at((m_first + row) % m_maxLines); }

    const int m_maxLines;
    // The kept lines: m_count of them from m_first on, round the end. The
    // vector grows to m_maxLines and is then written over in place.
    QVector<Line> m_lines;
    int m_first = 0;
    int m_count = 0;
    QVector<Line> m_queued;
    int m_earlier = 0;
    QTimer m_batchTimer;
};

Q_DECLARE_TYPEINFO(ReceivedEvents::Line, Q_MOVABLE_TYPE);

#endif // RECEIVEDEVENTS_H
