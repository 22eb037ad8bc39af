/*
 * keepStandardStreams runs once at start; when writeFully returns false, the errno it leaves is
 * what writeError turns into the message and exit status.
 */
#include "process/StandardStreams.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace pellucor {

void keepStandardStreams()
{
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        // Only a descriptor that is not open (EBADF) is filled; any other result, open or an
        // unexpected error, skips it.
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor: the one that was closed.
        const int opened = ::open("/dev/null", O_RDONLY);
        if (opened != fd && opened >= 0)
            ::close(opened);
    }
    std::signal(SIGPIPE, SIG_IGN);
}

bool writeFully(std::FILE* stream, QByteArrayView bytes)
{
    const auto size = static_cast<std::size_t>(bytes.size());
    const bool written = std::fwrite(bytes.data(), 1, size, stream) == size;
    // fflush can change errno, so the write's own reason is kept and put back unless the flush
    // itself fails.
    const int error = errno;
    if (std::fflush(stream) != 0)
        return false;
    errno = error;
    return written && !std::ferror(stream);
}

int writeError(const char* program, int error)
{
    std::fprintf(stderr, "%s: write error: %s\n", program, std::strerror(error));
    return 1;
}

} // namespace pellucor
