// SPDX-License-Identifier: GPL-2.0-or-later
#include "charset_file.h"

#include "executable_path.h"
#include "retry_on_interrupt.h"
#include "unique_fd.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void ThrowFor(int error)
{
    switch (error) {
    case ENOENT:
        throw InOutError("File not found");
    case EACCES:
    case EPERM:
    case EISDIR:
        throw InOutError("Access denied");
    default:
        throw InOutError(std::strerror(error));
    }
}

// Closes the descriptor on every way out; a failed close while no other error is on its way is
// reported by Close(). An open interrupted by a signal is repeated.
class ReadOnlyFile
{
public:
    explicit ReadOnlyFile(const std::string &path)
        : m_fd(RetryOnInterrupt(
              [&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY); }))
    {
        if (!m_fd)
            ThrowFor(errno);
    }

    // Bytes read into buffer, 0 at the end of the file. Reads interrupted by a signal or that
    // would block are repeated.
    std::size_t Read(char *buffer, std::size_t size)
    {
        for (;;) {
            const ssize_t count =
                RetryOnInterrupt([&] { return ::read(m_fd.Get(), buffer, size); });
            if (count >= 0)
                return static_cast<std::size_t>(count);
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                ThrowFor(errno);
            // An interrupted wait needs no repeat of its own: the read is made again either way.
            pollfd readable = {m_fd.Get(), POLLIN, 0};
            ::poll(&readable, 1, -1);
        }
    }

    void Close()
    {
        const int fd = m_fd.Release();
        // On Linux the descriptor is gone even when close reports EINTR, so it is not retried.
        if (::close(fd) != 0 && errno != EINTR)
            ThrowFor(errno);
    }

private:
    UniqueFd m_fd;
};

} // namespace

std::string CharsetFilePath()
{
    const std::string &executable = ExecutablePath();
    const std::size_t lastSeparator = executable.find_last_of("/\\:");
    const std::string directory = lastSeparator == std::string::npos
                                      ? std::string()
                                      : executable.substr(0, lastSeparator + 1);
    return directory + "charset";
}

std::string ReadCharsetLine(const std::string &path)
{
    ReadOnlyFile file(path);
    std::string line;
    char buffer[16384];
    bool ended = false;
    char lineEnd = 0;
    std::size_t count = 0;
    std::size_t used = 0;
    while (!ended) {
        count = file.Read(buffer, sizeof buffer);
        if (count == 0)
            break;
        const char *end = static_cast<const char *>(std::memchr(buffer, '\n', count));
        const char *cr = static_cast<const char *>(std::memchr(buffer, '\r', count));
        if (cr != nullptr && (end == nullptr || cr < end))
            end = cr;
        used = end == nullptr ? count : static_cast<std::size_t>(end - buffer);
        line.append(buffer, used);
        if (end != nullptr) {
            ended = true;
            lineEnd = *end;
        }
    }
    // A carriage return may be followed by a line feed that belongs to the same line end; it is
    // passed over, reading one more byte when the buffer ended with the carriage return.
    if (ended && lineEnd == '\r' && used + 1 == count) {
        char next = 0;
        file.Read(&next, 1);
    }
    file.Close();
    return line;
}

std::optional<std::string> LoadCharsetLine(const std::string &path)
{
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return ReadCharsetLine(path);
}
