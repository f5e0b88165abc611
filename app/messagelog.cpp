#include "messagelog.h"

#include "localclock.h"

#include <QFile>

#include <cstdio>

namespace MessageLog {
namespace {

// The message handler is a plain function, so it finds its file here.
FILE *g_logFile = stderr;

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

void writeLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QByteArray line = QStringLiteral("%1 %2 %3:%4 %5: %6\n")
                                .arg(LocalClock::isoStamp(), QLatin1String(levelName(type)),
                                     QLatin1String(context.file ? context.file : "?"),
                                     QString::number(context.line),
                                     QLatin1String(context.function ? context.function : "?"),
                                     message)
                                .toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), g_logFile);
    std::fflush(g_logFile);
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

bool install(const QString &fileName, QString *error)
{
    if (!fileName.isEmpty()) {
        FILE *file = std::fopen(QFile::encodeName(fileName).constData(), "w");
        if (!file) {
            *error = QStringLiteral("option --log: cannot write '%1'").arg(fileName);
            return false;
        }
        g_logFile = file;
    }
    qInstallMessageHandler(writeLine);
    return true;
}

} // namespace MessageLog
