// Ends a host whose start or run hangs past its time limit, saying what it was doing.
#include "startwatchdog.h"

#include "wholewrite.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <time.h>
#include <unistd.h>

namespace {

// How long the watchdog's line is given to reach standard error.
const int kMessageWaitMs = 300;

// Milliseconds since the process started, from the kernel's own record, so
// that the time before main() and before the watch began counts too.
qint64 processAgeMs()
{
    FILE *stat = std::fopen("/proc/self/stat", "r");
    if (!stat)
        return 0;
    char buffer[1024] = {};
    const size_t got = std::fread(buffer, 1, sizeof buffer - 1, stat);
    std::fclose(stat);
    buffer[got] = '\0';
    // Field 22 (starttime, in clock ticks since boot) follows the name in
    // parentheses, which may itself hold spaces.
    const char *fields = std::strrchr(buffer, ')');
    if (!fields)
        return 0;
    unsigned long long startTicks = 0;
    int field = 2;
    for (const char *p = fields + 1; *p; ++p) {
        if (*p == ' ' && ++field == 22) {
            startTicks = std::strtoull(p + 1, nullptr, 10);
            break;
        }
    }
    timespec boot{};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    const long ticks = sysconf(_SC_CLK_TCK);
    if (ticks <= 0)
        return 0;
    const qint64 sinceBootMs = qint64(boot.tv_sec) * 1000 + boot.tv_nsec / 1000000;
    return sinceBootMs - qint64(startTicks * 1000 / (unsigned long long)ticks);
}

} // namespace

// Standard error may be a pipe nobody reads, full, and stdio's lock may be
// held by the stuck main thread: the line goes from a thread of its own with
// write(2), and the process ends after a short wait whether it went or not.
void StartWatchdog::tellAndExit(const char *message, size_t length)
{
    std::string line(message, length);
    std::thread([line] { writeWhole(STDERR_FILENO, line); }).detach();
    std::this_thread::sleep_for(std::chrono::milliseconds(kMessageWaitMs));
    // The main thread is stuck; nothing it holds can be cleaned up.
    _exit(ExitCode);
}

const int StartWatchdog::ExitCode;
const int StartWatchdog::RunningGraceMs;

StartWatchdog::~StartWatchdog()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void StartWatchdog::start(qint64 deadlineMs)
{
    m_deadlineMs = deadlineMs;
    m_thread = std::thread([this] { watch(); });
}

void StartWatchdog::setPhase(const QString &phase)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_phase = phase.toStdString();
}

void StartWatchdog::setRunning()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = true;
        m_phase = "running";
    }
    m_changed.notify_all();
}

void StartWatchdog::watch()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto started = std::chrono::steady_clock::now() -
        std::chrono::milliseconds(processAgeMs());
    while (!m_stop) {
        const qint64 limit = m_deadlineMs + (m_running ? RunningGraceMs : 0);
        const auto deadline = started + std::chrono::milliseconds(limit);
        if (m_changed.wait_until(lock, deadline) != std::cv_status::timeout)
            continue;
        if (m_stop)
            return;
        // Re-check: the phase may have turned to running at the last moment.
        if (m_deadlineMs + (m_running ? RunningGraceMs : 0) != limit)
            continue;
        char message[512];
        const int length = std::snprintf(message, sizeof message,
                                         "classroom-host: timed out after %lld ms while %s\n",
                                         static_cast<long long>(m_deadlineMs), m_phase.c_str());
        lock.unlock();
        tellAndExit(message, length > 0 ? std::min<size_t>(size_t(length), sizeof message - 1) : 0);
    }
}
