#ifndef RECEIVEDEVENTS_H
#define RECEIVEDEVENTS_H

#include "shownsignal.h"

#include <QAbstractListModel>
#include <QVector>
#include <QString>
#include <QTimer>

// The lines of the host window's list of received events. Lines are queued
// and added in batches, so that a burst of requests costs the list one
// insertion and one repaint per batch instead of one per event. Only the
// last lines are kept; a first line then says how many earlier ones are
// only in the event log.
class ReceivedEvents : public QAbstractListModel
{
    Q_OBJECT
public:
    static const int kDefaultMaxLines = 10000;
    static const int kBatchIntervalMs = 75;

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
    void queue(Line &&line);

    const int m_maxLines;
    QVector<Line> m_lines;
    QVector<Line> m_queued;
    int m_earlier = 0;
    QTimer m_batchTimer;
};

Q_DECLARE_TYPEINFO(ReceivedEvents::Line, Q_MOVABLE_TYPE);

#endif // RECEIVEDEVENTS_H
