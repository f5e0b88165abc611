// One log file's lines, handed over whole and in order, to the log keeper where there is one.
#include "keptlog.h"

#include "keptlogring.h"
#include "wholewrite.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace KeptLogRing;

namespace {

// How long a wait for the keeper sleeps between looks, and how often it
// checks that the keeper is still there.
const auto kWaitStep = std::chrono::microseconds(20);
const int kStepsBetweenChecks = 50;

// A descriptor of the host's at a number the keeper's three do not use, so
// that placing them cannot overwrite one with another.
int movedAside(int fd)
{
    return ::fcntl(fd, F_DUPFD_CLOEXEC, kHostFd + 1);
}

// Starts the keeper with the log, the ring and its end of the wake-up pair
// in place, its standard streams on /dev/null and in a process group of its
// own, so that a terminal's Ctrl-C for the host does not end it before the
// host's last lines are written.
pid_t spawnKeeper(const std::string &program, int logFd, int ringFd, int keeperEnd)
{
    const int moved[3] = {movedAside(logFd), movedAside(ringFd), movedAside(keeperEnd)};
    pid_t pid = -1;
    if (moved[0] >= 0 && moved[1] >= 0 && moved[2] >= 0) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, moved[0], kLogFd);
        posix_spawn_file_actions_adddup2(&actions, moved[1], kRingFd);
        posix_spawn_file_actions_adddup2(&actions, moved[2], kHostFd);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
            sigaddset(&defaults, signal);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(
            &attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
        char *const arguments[] = {const_cast<char *>(program.c_str()), nullptr};
        if (posix_spawn(&pid, program.c_str(), &actions, &attributes, arguments, environ) != 0)
            pid = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    for (int fd : moved) {
        if (fd >= 0)
            ::close(fd);
    }
    return pid;
}

} // namespace

KeptLog::~KeptLog()
{
    finish();
}

void KeptLog::start(int fd, const std::string &keeperProgram)
{
    finish();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fd = fd;
    struct stat status;
    if (keeperProgram.empty() || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return;
    const int ringFd = ::memfd_create("classroom-log-ring", MFD_CLOEXEC);
    if (ringFd < 0)
        return;
    void *mapped = MAP_FAILED;
    if (::ftruncate(ringFd, off_t(kMappedBytes)) == 0)
        mapped = ::mmap(nullptr, kMappedBytes, PROT_READ | PROT_WRITE, MAP_SHARED, ringFd, 0);
    int pair[2] = {-1, -1};
    if (mapped != MAP_FAILED &&
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) == 0) {
        // A fresh memfd reads as zeros: both counters start at 0.
        m_keeper = spawnKeeper(keeperProgram, fd, ringFd, pair[1]);
        ::close(pair[1]);
    }
    ::close(ringFd);
    if (m_keeper < 0) {
        if (pair[0] >= 0)
            ::close(pair[0]);
        if (mapped != MAP_FAILED)
            ::munmap(mapped, kMappedBytes);
        return;
    }
    m_wakeFd = pair[0];
    m_header = static_cast<Header *>(mapped);
    m_data = static_cast<char *>(mapped) + kHeaderBytes;
    // Held for as long as the file is open in the keeper or here.
    ::flock(fd, LOCK_EX | LOCK_NB);
}

bool KeptLog::isKept() const
{
    return m_header != nullptr;
}

bool KeptLog::writeDirect(const char *data, std::size_t size)
{
    if (m_error == 0 && !writeWholeLines(m_fd, data, size, fileOffset(m_fd)))
        m_error = errno != 0 ? errno : EIO;
    return m_error == 0;
}

bool KeptLog::append(const char *data, std::size_t size)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_header && m_error == 0)
        m_error = m_header->error.load(std::memory_order_relaxed);
    if (m_error != 0) {
        errno = m_error;
        return false;
    }
    if (m_header && size > kDirectBytes) {
        if (m_longLinesKept && handOverLong(data, size))
            return true;
        // Otherwise it goes straight to the file once the keeper has
        // written every line before it.
        waitUntilWritten(-1, true);
        if (m_header && (m_error = m_header->error.load()) != 0) {
            errno = m_error;
            return false;
        }
    }
    if (!m_header || size > kDirectBytes) {
        const bool written = writeDirect(data, size);
        if (!written)
            errno = m_error;
        return written;
    }
    waitUntilFree(size, -1, true);
    if (!m_header)
        return writeDirect(data, size);
    const std::uint64_t head = m_header->head.load(std::memory_order_relaxed);
    const std::size_t at = std::size_t(head % kDataBytes);
    const std::size_t first = std::min(size, kDataBytes - at);
    std::memcpy(m_data + at, data, first);
    std::memcpy(m_data, data + first, size - first);
    // The line is the keeper's from here on; it then looks whether the
    // keeper sleeps (the keeper sets the flag, then looks at the head).
    m_header->head.store(head + size);
    wakeKeeper(false);
    return true;
}

// Copies a long line into the keeper's buffer, once the keeper has written
// the one before, and hands it over. False when the keeper cannot take it.
bool KeptLog::handOverLong(const char *data, std::size_t size)
{
    if (!waitFor(
            [this] {
                return m_header->largeWritten.load(std::memory_order_acquire) ==
                    m_header->largePublished.load(std::memory_order_relaxed);
            },
            -1, true))
        return false;
    if (!m_header)
        return false;
    if (m_header->largeCapacity.load(std::memory_order_relaxed) < size) {
        m_header->largeWanted.store(size, std::memory_order_release);
        if (!waitFor(
                [this, size] {
                    return m_header->largeAnswered.load(std::memory_order_acquire) == size;
                },
                -1, true) ||
            !m_header || m_header->largeCapacity.load(std::memory_order_relaxed) < size) {
            m_longLinesKept = false;
            return false;
        }
    }
    iovec local = {const_cast<char *>(data), size};
    iovec remote = {
        reinterpret_cast<void *>(m_header->largeAddress.load(std::memory_order_relaxed)), size};
    if (::process_vm_writev(m_keeper, &local, 1, &remote, 1, 0) != ssize_t(size)) {
        m_longLinesKept = false;
        return false;
    }
    m_header->largeLength.store(size, std::memory_order_relaxed);
    m_header->largeAt.store(m_header->head.load(std::memory_order_relaxed),
                            std::memory_order_relaxed);
    m_header->largePublished.fetch_add(1);
    wakeKeeper(true);
    return true;
}

// Waits until done() holds. A keeper that has ended leaves the ring to this
// side: with fallBack, what it holds is written here and the log goes on
// directly (a long line it had taken but not yet written is lost with it).
template<typename Done>
bool KeptLog::waitFor(Done done, int timeoutMs, bool fallBack)
{
    // Nearly every line finds room at once: that look takes no clock.
    if (!m_header || done())
        return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool woken = false;
    for (int step = 0; m_header; ++step) {
        if (done())
            return true;
        if (!woken) {
            wakeKeeper(true);
            woken = true;
        }
        if (step % kStepsBetweenChecks == kStepsBetweenChecks - 1) {
            if (keeperEnded()) {
                if (!fallBack)
                    return false;
                writeRingDirectly();
                return true;
            }
            if (timeoutMs >= 0 && std::chrono::steady_clock::now() > deadline)
                return false;
        }
        std::this_thread::sleep_for(kWaitStep);
    }
    return true;
}

// Waits until the ring has room for bytes.
bool KeptLog::waitUntilFree(std::size_t bytes, int timeoutMs, bool fallBack)
{
    return waitFor(
        [this, bytes] {
            const std::uint64_t used = m_header->head.load(std::memory_order_relaxed) -
                m_header->tail.load(std::memory_order_acquire);
            return kDataBytes - used >= bytes;
        },
        timeoutMs, fallBack);
}

// True once the keeper has written every line put in.
bool KeptLog::allWritten() const
{
    return m_header->tail.load(std::memory_order_acquire) ==
        m_header->head.load(std::memory_order_relaxed) &&
        m_header->largeWritten.load(std::memory_order_acquire) ==
        m_header->largePublished.load(std::memory_order_relaxed);
}

bool KeptLog::waitUntilWritten(int timeoutMs, bool fallBack)
{
    return waitFor([this] { return allWritten(); }, timeoutMs, fallBack);
}

void KeptLog::wakeKeeper(bool always)
{
    if (!always && m_header->sleeping.load() == 0)
        return;
    if (always || m_header->sleeping.exchange(0) != 0) {
        const char byte = 0;
        // A full pair already holds a byte the keeper has still to read.
        ::send(m_wakeFd, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
}

bool KeptLog::keeperEnded()
{
    if (m_keeper < 0)
        return true;
    int status = 0;
    const pid_t pid = ::waitpid(m_keeper, &status, WNOHANG);
    if (pid == 0 || (pid < 0 && errno == EINTR))
        return false;
    m_keeper = -1;
    return true;
}

// The keeper has ended (killed, or it could not write): the lines it left are
// written here, and then everything else.
void KeptLog::writeRingDirectly()
{
    std::uint64_t tail = m_header->tail.load(std::memory_order_acquire);
    const std::uint64_t head = m_header->head.load(std::memory_order_relaxed);
    // A long line the keeper took but did not write went with it.
    const bool longLineLost = m_header->largeWritten.load(std::memory_order_acquire) !=
        m_header->largePublished.load(std::memory_order_relaxed);
    const std::uint64_t lostAt = m_header->largeAt.load(std::memory_order_relaxed);
    if (m_error == 0)
        m_error = m_header->error.load();
    const auto writeRing = [this, &tail](std::uint64_t end) {
        while (tail != end && m_error == 0) {
            const std::size_t at = std::size_t(tail % kDataBytes);
            const std::size_t piece = std::min(std::size_t(end - tail), kDataBytes - at);
            writeDirect(m_data + at, piece);
            tail += piece;
        }
    };
    if (longLineLost)
        writeRing(lostAt);
    writeRing(head);
    if (longLineLost && m_error == 0)
        m_error = EPIPE;
    releaseRing();
}

void KeptLog::releaseRing()
{
    ::munmap(m_header, kMappedBytes);
    m_header = nullptr;
    m_data = nullptr;
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
    m_wakeFd = -1;
}

bool KeptLog::flush(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex, std::try_to_lock);
    if (m_header)
        waitUntilWritten(timeoutMs, lock.owns_lock());
    if (m_header && m_error == 0)
        m_error = m_header->error.load();
    if (m_error != 0) {
        errno = m_error;
        return false;
    }
    if (m_header && !allWritten()) {
        errno = ETIMEDOUT;
        return false;
    }
    return true;
}

void KeptLog::finish()
{
    flush(kFinishMs);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_header)
        return;
    // The pair's end tells the keeper to write what is left and go.
    ::close(m_wakeFd);
    m_wakeFd = -1;
    for (int step = 0; step < 100000 && !keeperEnded(); ++step)
        std::this_thread::sleep_for(kWaitStep);
    releaseRing();
}
