#ifndef PROCESSSTATUS_H
#define PROCESSSTATUS_H

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

namespace ProcessStatus {

// One size field of a process's /proc status in KiB ("VmRSS" the resident
// set, "VmHWM" its high-water mark), or -1 where it cannot be read.
inline qint64 fieldKiB(const QByteArray &field, const QString &pid = QStringLiteral("self"))
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = field + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// This process's resident set in KiB, or -1.
inline qint64 residentKiB()
{
    return fieldKiB("VmRSS");
}

} // namespace ProcessStatus

#endif // PROCESSSTATUS_H
