// classroom-log-keeper: writes the lines a classroom host puts into a shared
// ring to the host's log file, and stays until the host has gone and every
// line is written. The host starts it with its descriptors in place (see
// keptlogring.h); it is no program to start by hand.
#include "keptlogring.h"

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

using namespace KeptLogRing;

// How long the keeper looks again without being woken while lines keep
// coming, and after how many empty looks it waits for the host's byte.
const int kBusyLookMs = 1;
const int kEmptyLooksBeforeSleep = 50;

// Writes the bytes from tail to head, in one or two pieces where the ring
// wraps. Returns 0, or the errno of a failed write.
int writeRange(const char *data, std::uint64_t tail, std::uint64_t head)
{
    while (tail != head) {
        const std::size_t at = std::size_t(tail % kDataBytes);
        const std::size_t first = std::size_t(head - tail) < kDataBytes - at
            ? std::size_t(head - tail)
            : kDataBytes - at;
        iovec pieces[2] = {{const_cast<char *>(data + at), first},
                           {const_cast<char *>(data), std::size_t(head - tail) - first}};
        const ssize_t written = ::writev(kLogFd, pieces, pieces[1].iov_len ? 2 : 1);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : ENOSPC;
        tail += std::uint64_t(written);
    }
    return 0;
}

// Reads what the host sent; false once the host has gone.
bool readHost()
{
    char bytes[64];
    for (;;) {
        const ssize_t got = ::read(kHostFd, bytes, sizeof bytes);
        if (got > 0)
            continue;
        if (got < 0 && errno == EINTR)
            continue;
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

} // namespace

int main(int argc, char **)
{
    if (argc != 1) {
        std::fputs("classroom-log-keeper is started by classroom-host\n", stderr);
        return 2;
    }
    // Nothing the host had open but what is handed over stays open here.
#ifdef SYS_close_range
    ::syscall(SYS_close_range, kHostFd + 1, ~0U, 0);
#endif
    void *mapped = ::mmap(nullptr, kMappedBytes, PROT_READ | PROT_WRITE, MAP_SHARED, kRingFd, 0);
    if (mapped == MAP_FAILED)
        return 1;
    ::close(kRingFd);
    // The host's bytes are read until none is left, without waiting.
    ::fcntl(kHostFd, F_SETFL, ::fcntl(kHostFd, F_GETFL) | O_NONBLOCK);
    auto *header = static_cast<Header *>(mapped);
    const char *data = static_cast<const char *>(mapped) + kHeaderBytes;

    bool hostHere = true;
    int emptyLooks = 0;
    for (;;) {
        const std::uint64_t tail = header->tail.load(std::memory_order_relaxed);
        const std::uint64_t head = header->head.load(std::memory_order_acquire);
        if (head != tail) {
            const int error = header->error.load(std::memory_order_relaxed) == 0
                ? writeRange(data, tail, head)
                : 0;
            if (error != 0)
                header->error.store(error, std::memory_order_relaxed);
            // After a failure the lines are let go, so that the host never
            // waits for room; it reports the failure.
            header->tail.store(head, std::memory_order_release);
            emptyLooks = 0;
            continue;
        }
        if (!hostHere)
            return 0;
        pollfd host = {kHostFd, POLLIN, 0};
        if (++emptyLooks < kEmptyLooksBeforeSleep) {
            if (::poll(&host, 1, kBusyLookMs) > 0)
                hostHere = readHost();
            continue;
        }
        // Idle: sleep until the host's byte, after one more look that the
        // host may have missed the flag for.
        header->sleeping.store(1);
        if (header->head.load() != tail) {
            header->sleeping.store(0);
            continue;
        }
        if (::poll(&host, 1, -1) > 0)
            hostHere = readHost();
        header->sleeping.store(0);
        emptyLooks = 0;
    }
}
