// The host's log: Qt's message handler, one line per message with time, level, source and function.
#include "messagelog.h"

#include "localclock.h"

#include "asciirun.h"
#include "keptlog.h"

#include <QFile>
#include <QStringView>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace MessageLog {
namespace {

// The message handler is a plain function, so it finds its file here.
int g_logFd = STDERR_FILENO;

// Made at the first message (which may come before main()) and never
// deleted: a message may come from a destructor at exit.
KeptLog *keptLog()
{
    static KeptLog *const log = new KeptLog;
    return log;
}
// Lines may come from any thread.
std::atomic<bool> g_writeFailed{false};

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

// Latin-1 names (the source file and function) as UTF-8: nearly always
// plain ASCII, which goes in one piece.
void appendLatin1(std::string &out, const char *text)
{
    const size_t size = std::strlen(text);
    unsigned char high = 0;
    for (size_t i = 0; i < size; ++i)
        high |= static_cast<unsigned char>(text[i]);
    if (high < 0x80) {
        out.append(text, size);
        return;
    }
    for (size_t i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xc0 | (c >> 6));
            out += char(0x80 | (c & 0x3f));
        }
    }
}

// One message is one line of the log, whatever it holds: line breaks
// (the web engine writes whole reports in one message) become "\n", a
// "\r\n" one of them.
void appendOneLine(std::string &out, QStringView text)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(text.utf16());
    const char16_t *const end = p + text.size();
    while (p != end) {
        p = appendAsciiRun(out, p, end, true);
        if (p == end)
            break;
        if (*p == '\r' || *p == '\n') {
            out += "\\n";
            p += *p == '\r' && p + 1 != end && p[1] == '\n' ? 2 : 1;
        } else if (*p < 0x80) {
            out += char(*p++);
        } else {
            // Everything up to the next ASCII character as QString::toUtf8()
            // writes it (pairs of surrogates stay together).
            const char16_t *run = p;
            while (p != end && *p >= 0x80)
                ++p;
            const QByteArray utf8 = QStringView(run, p - run).toUtf8();
            out.append(utf8.constData(), size_t(utf8.size()));
        }
    }
}

// The line of one message, in a buffer each thread keeps for its next line:
// "<time> <level> <file>:<line> <function>: <message>".
void formatLine(std::string &line, QtMsgType type, const QMessageLogContext &context,
                const QString &message)
{
    line.clear();
    line.reserve(size_t(message.size()) + 160);
    LocalClock::appendIsoStamp(line);
    line += ' ';
    line += levelName(type);
    line += ' ';
    appendLatin1(line, context.file ? context.file : "?");
    line += ':';
    line += std::to_string(context.line);
    line += ' ';
    appendLatin1(line, context.function ? context.function : "?");
    line += ": ";
    appendOneLine(line, message);
    line += '\n';
}

// Lines up to this size keep their buffer for the next one; a longer one's
// memory goes back at once, for the event log's line of the same text.
const size_t kKeptBufferBytes = 64 * 1024;

// Each thread's line buffer. The pointer is plain memory, so that a message
// logged while the thread ends (after the owner below is gone) still finds
// out that it has to use a buffer of its own.
std::string *const kBufferGone = reinterpret_cast<std::string *>(1);
thread_local std::string *t_lineBuffer = nullptr;

struct LineBufferOwner
{
    ~LineBufferOwner()
    {
        delete t_lineBuffer;
        t_lineBuffer = kBufferGone;
    }
};

// A log that lost a line says so once, from whichever thread finds out.
void reportFailure()
{
    if (!g_writeFailed.exchange(true))
        std::fputs("classroom-host: cannot write the host log\n", stderr);
}

void writeLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    thread_local LineBufferOwner owner;
    std::string ownLine;
    if (!t_lineBuffer)
        t_lineBuffer = new std::string;
    std::string &line = t_lineBuffer == kBufferGone ? ownLine : *t_lineBuffer;
    formatLine(line, type, context, message);
    if (!keptLog()->append(line))
        reportFailure();
    if (line.capacity() > kKeptBufferBytes)
        std::string().swap(line);
    if (type == QtFatalMsg) {
        keptLog()->flush(KeptLog::kFinishMs);
        std::abort();
    }
}

// After main(): the keeper writes what is left and goes; later lines (from
// destructors) are written directly.
void finishAtExit()
{
    keptLog()->finish();
}

} // namespace

bool writeFailed()
{
    if (!g_writeFailed && !keptLog()->flush(KeptLog::kFinishMs))
        reportFailure();
    return g_writeFailed;
}

bool install(const QString &fileName, QString *error, const std::string &keeperProgram)
{
    if (!fileName.isEmpty()) {
        const int fd = ::open(QFile::encodeName(fileName).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            *error = QStringLiteral("option --log: cannot write '%1': %2")
                         .arg(fileName, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        g_logFd = fd;
    }
    keptLog()->start(g_logFd, fileName.isEmpty() ? std::string() : keeperProgram);
    static bool finishRegistered = false;
    if (!finishRegistered && keptLog()->isKept())
        finishRegistered = std::atexit(finishAtExit) == 0;
    qInstallMessageHandler(writeLine);
    return true;
}

} // namespace MessageLog
