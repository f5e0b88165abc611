#ifndef HOSTPROCESS_H
#define HOSTPROCESS_H

// Runs the built classroom host as a scripted run would: with the built
// plugins, its event log and its log in a scratch folder, and a time limit.

#include "groupedprocess.h"
#include "keptfile.h"

#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>

namespace HostProcess {

struct Result
{
    bool finished = false;
    int exitCode = -1;
    qint64 wallMs = 0;
    QString stdErr;
    QString log;
    QByteArray events;

    QList<QByteArray> eventLines() const
    {
        QList<QByteArray> lines;
        for (const QByteArray &line : events.split('\n')) {
            if (!line.isEmpty())
                lines << line;
        }
        return lines;
    }
};

// environment: changes to the host's environment; an empty value removes the
// variable. The host is waited for in the event loop, so that a server of the
// test's own can answer it; --timeout is timeoutMs unless arguments name one.
inline Result run(const QStringList &arguments, const QHash<QString, QString> &environment = {},
                  int timeoutMs = 60000)
{
    qRegisterMetaType<QProcess::ExitStatus>();
    Result result;
    QTemporaryDir dir;
    GroupedProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = environment.cbegin(); it != environment.cend(); ++it) {
        if (it.value().isEmpty())
            env.remove(it.key());
        else
            env.insert(it.key(), it.value());
    }
    process.setProcessEnvironment(env);
    process.setProgram(QStringLiteral(CLASSROOM_BIN_DIR "/classroom-host"));
    const QString eventsFile = dir.filePath(QStringLiteral("events.jsonl"));
    const QString logFile = dir.filePath(QStringLiteral("host.log"));
    QStringList all{QStringLiteral("--plugins"), QStringLiteral(CLASSROOM_PLUGIN_DIR),
                    QStringLiteral("--events"),  eventsFile,
                    QStringLiteral("--log"),     logFile};
    if (!arguments.contains(QStringLiteral("--timeout")))
        all << QStringLiteral("--timeout") << QString::number(timeoutMs);
    process.setArguments(all + arguments);
    QSignalSpy finished(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    QElapsedTimer wall;
    wall.start();
    process.start();
    result.finished = finished.wait(timeoutMs + 20000);
    result.wallMs = wall.elapsed();
    if (!result.finished)
        process.endGroup();
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.stdErr = QString::fromLocal8Bit(process.readAllStandardError());
    result.log = QString::fromUtf8(readKeptFile(logFile));
    result.events = readKeptFile(eventsFile);
    return result;
}

} // namespace HostProcess

#endif // HOSTPROCESS_H
