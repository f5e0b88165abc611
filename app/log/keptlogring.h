#ifndef KEPTLOGRING_H
#define KEPTLOGRING_H

#include <atomic>
#include <cstddef>
#include <cstdint>

// The memory a host shares with the keeper of one of its logs: the host puts
// each finished line into the ring and goes on; the keeper writes what the
// ring holds to the log file. Lines in the ring survive the host, so a host
// that is killed loses none it had handled: the keeper writes them and ends
// when the host has gone.
namespace KeptLogRing {

// The counters only ever grow; a byte's place in the ring is its count
// modulo kDataBytes.
struct Header
{
    // Bytes the host has put in, since the start.
    alignas(64) std::atomic<std::uint64_t> head;
    // Bytes the keeper has written (or, after a failure, let go), since the
    // start.
    alignas(64) std::atomic<std::uint64_t> tail;
    // The errno of the keeper's first failed write; 0 while none failed.
    std::atomic<std::int32_t> error;
    // 1 while the keeper waits for a byte on its pipe before it looks again.
    std::atomic<std::int32_t> sleeping;

    // A line too long for the ring: the host copies it into a buffer of the
    // keeper's own (process_vm_writev), and the keeper writes it after the
    // ring's bytes up to largeAt. One such line at a time.
    alignas(64) std::atomic<std::uint64_t> largePublished; // lines handed over
    std::atomic<std::uint64_t> largeWritten; // of those, written (or let go)
    std::atomic<std::uint64_t> largeAt;
    std::atomic<std::uint64_t> largeLength;
    // The host asks for a buffer of largeWanted bytes; the keeper answers
    // with largeAnswered = largeWanted and its buffer (largeCapacity 0 when
    // it has none).
    alignas(64) std::atomic<std::uint64_t> largeWanted;
    std::atomic<std::uint64_t> largeAnswered;
    std::atomic<std::uint64_t> largeAddress;
    std::atomic<std::uint64_t> largeCapacity;
};

static_assert(std::atomic<std::uint64_t>::is_always_lock_free &&
                  std::atomic<std::int32_t>::is_always_lock_free,
              "the ring's counters are shared between processes");

const std::size_t kHeaderBytes = 4096;
const std::size_t kDataBytes = std::size_t(1) << 20;
const std::size_t kMappedBytes = kHeaderBytes + kDataBytes;

// The keeper's file descriptors, as it is started.
const int kLogFd = 3;
const int kRingFd = 4;
// The read end of a pipe from the host: a byte wakes the keeper, the
// pipe's end means the host has gone.
const int kHostFd = 5;

} // namespace KeptLogRing

#endif // KEPTLOGRING_H
