#ifndef STARTWATCHDOG_H
#define STARTWATCHDOG_H

#include <QString>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Ends the host when a time limit from the process's start has passed and the
// main thread has not ended the run itself: a plugin that blocks while it
// loads, a settings file that never answers, a start or a run that hangs. It
// says on standard error what the host was doing and exits with its own code.
// Its own thread, since the main thread is the one that may be stuck.
class StartWatchdog
{
public:
    static const int ExitCode = 4;
    // Once the event loop runs, the run's own time-out ends it; the watchdog
    // waits this much longer for that.
    static const int RunningGraceMs = 5000;

    StartWatchdog() = default;
    ~StartWatchdog();
    StartWatchdog(const StartWatchdog &) = delete;
    StartWatchdog &operator=(const StartWatchdog &) = delete;

    // Starts the watch; deadlineMs counts from the process's start.
    void start(qint64 deadlineMs);
    // What the host is doing now, for the line at the end.
    void setPhase(const QString &phase);
    // The event loop runs: the run's own time-out comes first.
    void setRunning();

    // Writes message to standard error without waiting on it, then ends the
    // process with ExitCode. From any thread.
    [[noreturn]] static void tellAndExit(const char *message, size_t length);

private:
    void watch();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_phase = "starting";
    qint64 m_deadlineMs = 0;
    bool m_running = false;
    bool m_stop = false;
    std::thread m_thread;
};

#endif // STARTWATCHDOG_H
