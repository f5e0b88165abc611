// The host window's list of received events, filled in batches.
#include "receivedevents.h"

#include <algorithm>
#include <utility>

ReceivedEvents::ReceivedEvents(QObject *parent, int maxLines)
    : QAbstractListModel(parent)
    , m_maxLines(std::max(1, maxLines))
{
    m_batchTimer.setSingleShot(true);
    m_batchTimer.setInterval(kBatchIntervalMs);
    connect(&m_batchTimer, &QTimer::timeout, this, &ReceivedEvents::flush);
}

void ReceivedEvents::append(const QString &line)
{
    append(QString(), line);
}

void ReceivedEvents::append(const QString &time, const QString &text)
{
    Line &line = queueLine();
    line.time = time;
    line.text = text;
    lineQueued();
}

void ReceivedEvents::append(const QString &time, const ShownSignal &signal)
{
    Line &line = queueLine();
    line.time = time;
    line.signal = signal;
    lineQueued();
}

// Made in its place in the queue: a line is large, and a flood makes many.
ReceivedEvents::Line &ReceivedEvents::queueLine()
{
    m_queued.resize(m_queued.size() + 1);
    return m_queued.last();
}

void ReceivedEvents::lineQueued()
{
    // A queue as long as the list would push every shown line out: it is
    // the batch. So the queue never grows beyond the list, and keeps its
    // room from one batch to the next.
    if (m_queued.size() >= m_maxLines) {
        flush();
        return;
    }
    // Started by the first line of a batch only, so that a steady stream of
    // events still shows every interval.
    if (!m_batchTimer.isActive())
        m_batchTimer.start();
}

void ReceivedEvents::flush()
{
    m_batchTimer.stop();
    if (m_queued.isEmpty())
        return;
    const int queued = int(m_queued.size());
    m_batchTimer.setInterval(queued >= kFloodLines ? kFloodIntervalMs : kBatchIntervalMs);

    // The oldest shown lines make room for the queued ones (never more than
    // the list holds).
    const bool hadNote = m_earlier > 0;
    const int dropped = std::max(0, m_count + queued - m_maxLines);
    if (dropped > 0) {
        if (!hadNote)
            beginInsertRows(QModelIndex(), 0, 0);
        m_earlier += dropped;
        if (!hadNote)
            endInsertRows();
        beginRemoveRows(QModelIndex(), 1, dropped);
        m_first = (m_first + dropped) % m_maxLines;
        m_count -= dropped;
        endRemoveRows();
        if (hadNote)
            emit dataChanged(index(0), index(0));
    }
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + queued - 1);
    // Until the ring is full its next place is the vector's end.
    for (int i = 0; i < queued; ++i) {
        const int at = (m_first + m_count) % m_maxLines;
        if (at == m_lines.size())
            m_lines.append(std::move(m_queued[i]));
        else
            m_lines[at] = std::move(m_queued[i]);
        ++m_count;
    }
    endInsertRows();
    m_queued.clear();
    emit batchAdded();
}

int ReceivedEvents::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : noteRows() + m_count;
}

QVariant ReceivedEvents::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return QVariant();
    const int row = index.row() - noteRows();
    if (row < 0)
        return tr("… %n earlier event(s) only in the event log", nullptr, m_earlier);
    const Line &line = kept(row);
    const QString text = line.signal.name ? line.signal.text() : line.text;
    if (line.time.isEmpty())
        return text;
    return line.time + QLatin1String("  ") + text;
}
