#include "messagelog.h"

#include "localclock.h"
#include "pluginevents.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace MessageLog {
namespace {

// The message handler is a plain function, so it finds its file here.
FILE *g_logFile = stderr;
std::function<void(const QJsonObject &)> g_pluginEventSink;

const char *levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "unknown";
}

// One message is one line of the log, whatever it holds: line breaks
// (the web engine writes whole reports in one message) become "\n".
QString oneLine(QString text)
{
    // Most messages have none; texts of megabytes pass through the log.
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    text.replace(QLatin1Char('\r'), QLatin1String("\\n"));
    return text;
}

void writeLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QByteArray line = QStringLiteral("%1 %2 %3:%4 %5: %6\n")
                                .arg(LocalClock::isoStamp(), QLatin1String(levelName(type)),
                                     QLatin1String(context.file ? context.file : "?"),
                                     QString::number(context.line),
                                     QLatin1String(context.function ? context.function : "?"),
                                     oneLine(message))
                                .toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), g_logFile);
    std::fflush(g_logFile);
    QJsonObject event;
    if (g_pluginEventSink && PluginEvents::parse(context.category, type, message, &event))
        g_pluginEventSink(event);
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

bool install(const QString &fileName, QString *error)
{
    if (!fileName.isEmpty()) {
        FILE *file = std::fopen(QFile::encodeName(fileName).constData(), "w");
        if (!file) {
            *error = QStringLiteral("option --log: cannot write '%1': %2")
                         .arg(fileName, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        g_logFile = file;
    }
    qInstallMessageHandler(writeLine);
    return true;
}

void setPluginEventSink(std::function<void(const QJsonObject &)> sink)
{
    g_pluginEventSink = std::move(sink);
}

} // namespace MessageLog
