#ifndef WHOLEWRITE_H
#define WHOLEWRITE_H

#include <cerrno>
#include <string>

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

inline bool writeWhole(int fd, const std::string &line)
{
    return writeWhole(fd, line.data(), line.size());
}

#endif // WHOLEWRITE_H
