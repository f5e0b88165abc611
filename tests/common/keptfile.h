#ifndef KEPTFILE_H
#define KEPTFILE_H

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QThread>

#include <sys/file.h>

// What a host's log file holds once its keeper has written every line: the
// keeper holds an exclusive flock on the file for as long as it runs, also
// after the host was killed, so a shared one is granted when the file is
// whole. A file without a keeper is read as it is.
inline QByteArray readKeptFile(const QString &fileName, int timeoutMs = 20000)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QElapsedTimer waited;
    waited.start();
    while (::flock(file.handle(), LOCK_SH | LOCK_NB) != 0 && waited.elapsed() < timeoutMs)
        QThread::msleep(5);
    return file.readAll();
}

#endif // KEPTFILE_H
