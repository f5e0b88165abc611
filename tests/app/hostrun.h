#ifndef HOSTRUN_H
#define HOSTRUN_H

// What the end-to-end tests of the classroom host share: a run of the built
// host with the plugin, with its event log and host log read back, and
// small helpers for the events' arguments.
#include "groupedprocess.h"
#include "keptfile.h"

#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

// Every run is bounded by the host's own time limit (this one, or the one its
// arguments give); the test waits a little longer only to see the host end.
const int kHostTimeoutMs = 40000;
const int kHostEndWaitMs = 20000;

struct HostRun
{
    bool finished = false;
    int exitCode = -1;
    QString stdErr;
    QString log; // the host's --log file
    QString eventsText; // the --events file
    QList<QJsonObject> events;
    QList<QByteArray> lines; // the event log as written
    // Lines that are not one JSON object opening with its "event" member.
    QList<QByteArray> badLines;
    // What the host left in its own TMPDIR once it had ended.
    QStringList leftInTmp;

    QList<QJsonObject> ofKind(const QString &kind) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &event : events) {
            if (event.value(QLatin1String("event")).toString() == kind)
                found.append(event);
        }
        return found;
    }

    QList<QJsonObject> signalsNamed(const QString &name) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &event : ofKind(QStringLiteral("signal"))) {
            if (event.value(QLatin1String("name")).toString() == name)
                found.append(event);
        }
        return found;
    }

    int indexOf(const QString &kind, const QString &name = QString()) const
    {
        for (int i = 0; i < events.size(); ++i) {
            if (events.at(i).value(QLatin1String("event")).toString() == kind &&
                (name.isEmpty() || events.at(i).value(QLatin1String("name")).toString() == name))
                return i;
        }
        return -1;
    }

    QString dump() const
    {
        QStringList lines;
        for (const QJsonObject &event : events)
            lines.append(
                QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact)).left(300));
        return lines.join(QLatin1Char('\n')) + QLatin1String("\nstderr: ") + stdErr.right(3000);
    }
};

inline HostRun runHost(const QStringList &arguments,
                       const QString &pluginDir = QStringLiteral(CLASSROOM_PLUGIN_DIR))
{
    HostRun run;
    QTemporaryDir dir;
    const QString eventsFile = dir.filePath(QStringLiteral("events.jsonl"));
    GroupedProcess process;
    process.setProgram(QStringLiteral(CLASSROOM_BIN_DIR "/classroom-host"));
    process.setArguments(
        QStringList{QStringLiteral("--plugins"), pluginDir, QStringLiteral("--events"), eventsFile,
                    QStringLiteral("--log"), dir.filePath(QStringLiteral("host.log")),
                    QStringLiteral("--timeout"), QString::number(kHostTimeoutMs)} +
        arguments);
    // The host takes the last --timeout it is given.
    int timeoutMs = kHostTimeoutMs;
    const int named = arguments.lastIndexOf(QStringLiteral("--timeout"));
    if (named >= 0 && named + 1 < arguments.size())
        timeoutMs = qMax(timeoutMs, arguments.at(named + 1).toInt());
    // Waiting in the event loop lets a test's own server answer the host.
    QSignalSpy finished(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    process.start();
    run.finished = finished.wait(timeoutMs + kHostEndWaitMs);
    // A host that did not end goes now, with all it started; one that ended
    // leaves its group to the end of this function, when the logs are read.
    if (!run.finished)
        process.endGroup();
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.leftInTmp = process.leftInTmpDir();
    run.stdErr = QString::fromLocal8Bit(process.readAllStandardError());
    if (QFile::exists(dir.filePath(QStringLiteral("host.log")))) {
        run.log = QString::fromUtf8(readKeptFile(dir.filePath(QStringLiteral("host.log"))));
        run.stdErr += run.log;
    }
    if (QFile::exists(eventsFile)) {
        const QByteArray text = readKeptFile(eventsFile);
        run.eventsText = QString::fromUtf8(text);
        for (const QByteArray &line : text.split('\n')) {
            if (line.isEmpty())
                continue;
            run.lines.append(line);
            const QJsonDocument document = QJsonDocument::fromJson(line);
            if (!document.isObject() || !line.startsWith("{\"event\":") ||
                !line.contains(",\"ms\":"))
                run.badLines.append(line);
            // The time of a line differs from run to run (tst_eventorigin
            // checks it).
            QJsonObject event = document.object();
            event.remove(QStringLiteral("ms"));
            run.events.append(event);
        }
    }
    return run;
}

inline QString testPage(const char *name)
{
    return QUrl::fromLocalFile(QStringLiteral(TEST_DATA_DIR "/") + QLatin1String(name)).toString();
}

inline QJsonArray args(const QJsonObject &event)
{
    return event.value(QLatin1String("args")).toArray();
}

inline QJsonArray size(int width, int height)
{
    return QJsonArray{width, height};
}

#endif // HOSTRUN_H
