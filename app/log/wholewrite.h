#ifndef WHOLEWRITE_H
#define WHOLEWRITE_H

#include <cerrno>
#include <string>

#include <sys/types.h>
#include <unistd.h>

// Writes all of a line with one write(2), and more only when the system
// takes part of it (a full disk, a signal), so that the line is on its way to
// the file before the host goes on, whatever happens to the process next.
// Returns false when the line could not be written whole.
inline bool writeWhole(int fd, const char *data, size_t left)
{
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= size_t(written);
    }
    return true;
}

// The file's offset, or -1 for anything that has none (a pipe, a terminal).
inline off_t fileOffset(int fd)
{
    return ::lseek(fd, 0, SEEK_CUR);
}

// As writeWhole, for lines into a file whose offset is the writer's own. A
// write that the system takes only part of (a full disk) is undone back to
// the end of the last whole line, so that the file never ends in half a
// line. lineStart is the file offset where the line that data begins in
// started (the offset before the write when data begins with a line); -1
// for anything that is not a regular file. errno holds why on failure.
inline bool writeWholeLines(int fd, const char *data, size_t size, off_t lineStart)
{
    if (!data) {
        errno = EINVAL;
        return size == 0;
    }
    const off_t start = fileOffset(fd);
    size_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(fd, data + done, size - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write that took nothing sets no errno.
            const int error = written < 0 ? errno : ENOSPC;
            if (start >= 0 && lineStart >= 0) {
                size_t whole = done;
                while (whole > 0 && data[whole - 1] != '\n')
                    --whole;
                const off_t end = whole > 0 ? start + off_t(whole) : lineStart;
                if (::ftruncate(fd, end) == 0)
                    ::lseek(fd, end, SEEK_SET);
            }
            errno = error;
            return false;
        }
        done += size_t(written);
    }
    return true;
}

inline bool writeWhole(int fd, const std::string &line)
{
    return writeWhole(fd, line.data(), line.size());
}

#endif // WHOLEWRITE_H
