#ifndef RENDERPROCESS_H
#define RENDERPROCESS_H

// The web engine's renderer processes of this program, found through /proc,
// so that a test can end the renderer of a page it made, and nothing else.

#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QWebEnginePage>

#include <signal.h>
#include <unistd.h>

namespace RenderProcess {

// The parent of a process, or 0 when it has gone.
inline qint64 parentOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // "pid (name) state ppid ...": the name may hold spaces and brackets.
    const QByteArray line = stat.readAll();
    const int end = line.lastIndexOf(')');
    const QList<QByteArray> fields = line.mid(end + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() : 0;
}

inline bool isOurDescendant(qint64 pid)
{
    const qint64 self = getpid();
    for (int depth = 0; pid > 1 && depth < 16; ++depth) {
        pid = parentOf(pid);
        if (pid == self)
            return true;
    }
    return false;
}

inline bool isZygote(qint64 pid)
{
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains("--type=zygote");
}

// Renderer processes started (through the engine's zygote) by this program.
inline QList<qint64> ourRenderers()
{
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QByteArray args = cmdline.readAll();
        if (!isOurDescendant(pid))
            continue;
        // A renderer forked by the zygote keeps the zygote's command line:
        // it is the zygote process whose parent is a zygote too.
        if (args.contains("--type=renderer") ||
            (args.contains("--type=zygote") && isZygote(parentOf(pid))))
            found << pid;
    }
    return found;
}

// Ends the renderer of page with SIGKILL, as a crash would; false when the
// page has none or it is not ours.
inline bool kill(QWebEnginePage *page)
{
    const qint64 pid = page->renderProcessPid();
    if (pid <= 0 || !isOurDescendant(pid))
        return false;
    return ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
}

// What a process is doing, for a test's message when a renderer does not
// answer: its state letter and the kernel function it sleeps in, "gone" when
// there is no such process.
inline QString describe(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return QStringLiteral("gone");
    const QByteArray line = stat.readAll();
    const QByteArray state = line.mid(line.lastIndexOf(')') + 2, 1);
    QFile wchan(QStringLiteral("/proc/%1/wchan").arg(pid));
    const QByteArray waits = wchan.open(QIODevice::ReadOnly) ? wchan.readAll() : QByteArray();
    return QStringLiteral("state %1, waiting in %2")
        .arg(QString::fromLatin1(state),
             waits.isEmpty() ? QStringLiteral("?") : QString::fromLatin1(waits));
}

} // namespace RenderProcess

#endif // RENDERPROCESS_H
