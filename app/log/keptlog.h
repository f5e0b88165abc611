#ifndef KEPTLOG_H
#define KEPTLOG_H

// A log file whose lines a host killed next does not lose.

#include <cstddef>
#include <mutex>
#include <string>

#include <sys/types.h>

namespace KeptLogRing {
struct Header;
}

// The lines of one log file, each handed over whole, in order, before the
// caller goes on, so that a host killed next loses none of them.
//
// A regular file gets a keeper: a small process of its own that writes what
// the host puts into a ring they share, and that stays until the host has
// gone and every line is in the file. Putting a line in is a copy, not a
// system call. While a keeper runs it holds an exclusive flock(2) on the
// file (for the host too): a reader that must see every line of a host that
// was killed takes a shared flock and has it once the last line is written.
// A line over kDirectBytes is copied into a buffer of the keeper's own
// instead (one at a time), so that its write does not hold up the host
// either. Anything but a regular file (a pipe, a terminal, a device) and a
// file whose keeper cannot start are written with write(2) at once, as is
// everything after a keeper ended early.
class KeptLog
{
public:
    static const std::size_t kDirectBytes = 64 * 1024;
    // How long the end of a run waits for its last lines to reach the file.
    static const int kFinishMs = 10000;

    KeptLog() = default;
    // Waits for the keeper to write everything, then lets it go.
    ~KeptLog();
    KeptLog(const KeptLog &) = delete;
    KeptLog &operator=(const KeptLog &) = delete;

    // Every line for fd goes through here from now on; fd stays the
    // caller's. An empty keeper program writes directly.
    void start(int fd, const std::string &keeperProgram);
    // One line, from any thread. False once a line of this log has been
    // lost; errno then holds why the first one was.
    bool append(const char *data, std::size_t size);
    bool append(const std::string &line) { return append(line.data(), line.size()); }
    // Waits at most timeoutMs until the file holds every line put in. From a
    // thread that must not wait for the others (a host about to end without
    // unwinding), it only waits. False if a line was lost or not written in
    // time.
    bool flush(int timeoutMs);
    // True while a keeper writes the file.
    bool isKept() const;
    // True while the keeper also takes the long lines.
    bool keepsLongLines() const { return isKept() && m_longLinesKept; }
    // Waits for the keeper to write everything and lets it go; later lines
    // are written directly. Before the caller closes the file.
    void finish();

private:
    bool writeDirect(const char *data, std::size_t size);
    bool handOverLong(const char *data, std::size_t size);
    template<typename Done>
    bool waitFor(Done done, int timeoutMs, bool fallBack);
    bool waitUntilFree(std::size_t bytes, int timeoutMs, bool fallBack);
    bool allWritten() const;
    bool waitUntilWritten(int timeoutMs, bool fallBack);
    void wakeKeeper(bool always);
    bool keeperEnded();
    void writeRingDirectly();
    void releaseRing();

    std::mutex m_mutex;
    int m_fd = -1;
    KeptLogRing::Header *m_header = nullptr;
    char *m_data = nullptr;
    int m_wakeFd = -1;
    pid_t m_keeper = -1;
    int m_error = 0;
    // False once the keeper could not take a long line (no buffer, or this
    // system lets no process write into another): long lines are then
    // written here.
    bool m_longLinesKept = true;
};

#endif // KEPTLOG_H
