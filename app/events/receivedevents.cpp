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
    Line line;
    line.time = time;
    line.text = text;
    queue(std::move(line));
}

void ReceivedEvents::append(const QString &time, const ShownSignal &signal)
{
    Line line;
    line.time = time;
    line.signal = signal;
    queue(std::move(line));
}

void ReceivedEvents::queue(Line &&line)
{
    m_queued.append(std::move(line));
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
    QVector<Line> queued;
    queued.swap(m_queued);

    // Queued lines beyond the limit never show; the oldest shown ones make
    // room for the rest.
    const bool hadNote = m_earlier > 0;
    // Qt 6 counts in qsizetype; the list never holds more than m_maxLines.
    const int skipped = std::max(0, int(queued.size()) - m_maxLines);
    queued.erase(queued.begin(), queued.begin() + skipped);
    const int dropped = std::max(0, int(m_lines.size() + queued.size()) - m_maxLines);
    if (skipped + dropped > 0) {
        if (!hadNote)
            beginInsertRows(QModelIndex(), 0, 0);
        m_earlier += skipped + dropped;
        if (!hadNote)
            endInsertRows();
        if (dropped > 0) {
            beginRemoveRows(QModelIndex(), 1, dropped);
            m_lines.erase(m_lines.begin(), m_lines.begin() + dropped);
            endRemoveRows();
        }
        if (hadNote)
            emit dataChanged(index(0), index(0));
    }
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + queued.size() - 1);
    m_lines.append(queued);
    endInsertRows();
    emit batchAdded();
}

int ReceivedEvents::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : noteRows() + m_lines.size();
}

QVariant ReceivedEvents::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return QVariant();
    const int row = index.row() - noteRows();
    if (row < 0)
        return tr("… %n earlier event(s) only in the event log", nullptr, m_earlier);
    const Line &line = m_lines.at(row);
    const QString text = line.signal.name ? line.signal.text() : line.text;
    if (line.time.isEmpty())
        return text;
    return line.time + QLatin1String("  ") + text;
}
