// classroom-log-keeper: writes the lines a classroom host puts into a shared
// ring to the host's log file, and stays until the host has gone and every
// line is written. The host starts it with its descriptors in place (see
// keptlogring.h); it is no program to start by hand.
#include "keptlogring.h"
#include "wholewrite.h"

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using namespace KeptLogRing;

// How long the keeper looks again without being woken while lines keep
// coming, and after how many empty looks it waits for the host's byte.
const int kBusyLookMs = 1;
const int kEmptyLooksBeforeSleep = 50;
// After writing less than this, the keeper lets the host's lines gather for
// one look's time (unless the host asks for them sooner), so that a flood of
// short lines costs a write per batch instead of one per line.
const std::size_t kGatherBytes = 32 * 1024;

// Writes one whole buffer that goes on the line begun at lineStart (-1 for
// the offset now); 0, or the errno of a failed write, which leaves no half
// line in the file.
int writeAll(const char *data, std::size_t size, off_t lineStart = -1)
{
    if (lineStart < 0)
        lineStart = fileOffset(kLogFd);
    if (writeWholeLines(kLogFd, data, size, lineStart))
        return 0;
    return errno != 0 ? errno : ENOSPC;
}

// Writes the bytes from tail to head, in two pieces where the ring wraps.
int writeRange(const char *data, std::uint64_t tail, std::uint64_t head)
{
    const std::size_t at = std::size_t(tail % kDataBytes);
    const std::size_t size = std::size_t(head - tail);
    const std::size_t first = size < kDataBytes - at ? size : kDataBytes - at;
    const off_t start = fileOffset(kLogFd);
    const int error = writeAll(data + at, first, start);
    if (error != 0 || first == size)
        return error;
    // The second piece may finish a line the first began.
    std::size_t lineBegins = first;
    while (lineBegins > 0 && data[at + lineBegins - 1] != '\n')
        --lineBegins;
    return writeAll(data, size - first, start < 0 ? -1 : start + off_t(lineBegins));
}

// The buffer for lines too long for the ring, as large as the host asks.
struct LargeBuffer
{
    char *data = nullptr;
    std::size_t capacity = 0;

    void answer(Header *header)
    {
        const std::uint64_t wanted = header->largeWanted.load(std::memory_order_acquire);
        if (wanted == header->largeAnswered.load(std::memory_order_relaxed))
            return;
        if (wanted > capacity) {
            if (data)
                ::munmap(data, capacity);
            // Whole megabytes, so that a line a little longer than the
            // last one needs no new buffer.
            const std::size_t size = (std::size_t(wanted) + kDataBytes - 1) / kDataBytes *
                kDataBytes;
            void *mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                                  MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            data = mapped == MAP_FAILED ? nullptr : static_cast<char *>(mapped);
            capacity = data ? size : 0;
        }
        header->largeAddress.store(reinterpret_cast<std::uintptr_t>(data),
                                   std::memory_order_relaxed);
        header->largeCapacity.store(capacity, std::memory_order_relaxed);
        header->largeAnswered.store(wanted, std::memory_order_release);
    }
};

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
    // The ring's pages are made here once, so that the host's first pass
    // through the ring finds them and its copies wait for no new page.
    ::fallocate(kRingFd, 0, 0, off_t(kMappedBytes));
    ::close(kRingFd);
    // The host's bytes are read until none is left, without waiting.
    ::fcntl(kHostFd, F_SETFL, ::fcntl(kHostFd, F_GETFL) | O_NONBLOCK);
    auto *header = static_cast<Header *>(mapped);
    const char *data = static_cast<const char *>(mapped) + kHeaderBytes;

    bool hostHere = true;
    int emptyLooks = 0;
    LargeBuffer large;
    // After a failure the lines are let go, so that the host never waits
    // for room; it reports the failure.
    const auto failed = [header](int error) {
        if (error != 0)
            header->error.store(error, std::memory_order_relaxed);
        return header->error.load(std::memory_order_relaxed) != 0;
    };
    for (;;) {
        large.answer(header);
        const std::uint64_t tail = header->tail.load(std::memory_order_relaxed);
        // The head first: a long line handed over after this look follows
        // every byte up to it.
        const std::uint64_t head = header->head.load(std::memory_order_acquire);
        const std::uint64_t published = header->largePublished.load(std::memory_order_acquire);
        if (published != header->largeWritten.load(std::memory_order_relaxed)) {
            const std::uint64_t at = header->largeAt.load(std::memory_order_relaxed);
            if (!failed(0))
                failed(writeRange(data, tail, at));
            header->tail.store(at, std::memory_order_release);
            if (!failed(0))
                failed(writeAll(large.data,
                                std::size_t(header->largeLength.load(std::memory_order_relaxed))));
            header->largeWritten.store(published, std::memory_order_release);
            emptyLooks = 0;
            continue;
        }
        if (head != tail) {
            if (!failed(0))
                failed(writeRange(data, tail, head));
            header->tail.store(head, std::memory_order_release);
            emptyLooks = 0;
            const bool little = head - tail < kGatherBytes;
            pollfd host = {kHostFd, POLLIN, 0};
            if (hostHere && little && ::poll(&host, 1, kBusyLookMs) > 0)
                hostHere = readHost();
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
        if (header->head.load() != tail || header->largePublished.load() != published ||
            header->largeWanted.load() != header->largeAnswered.load(std::memory_order_relaxed)) {
            header->sleeping.store(0);
            continue;
        }
        if (::poll(&host, 1, -1) > 0)
            hostHere = readHost();
        header->sleeping.store(0);
        emptyLooks = 0;
    }
}
