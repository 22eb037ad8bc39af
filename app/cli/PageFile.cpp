#include "cli/PageFile.h"

#include "net/FetchError.h"
#include "net/HttpFetch.h"
#include "words/FailureText.h"
#include "words/Words.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QScopeGuard>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

namespace {

// Until `fd` has something to read, or its end. The wait is the event loop's,
// so that a signal noted on its pipe still ends the run while a pipe's writer
// takes its time.
void waitReadable(int fd)
{
    if (!QCoreApplication::instance())
        return;
    QSocketNotifier readable(fd, QSocketNotifier::Read);
    QEventLoop loop;
    QObject::connect(&readable, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    loop.exec();
}

QString systemError(int error, const QString& path)
{
    return path + u": "_s + QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

Result<QString, UnreadPage> readPageFile(const QString& path)
{
    auto unreadable = [](const QString& error) { return Failure{UnreadPage{words::PageFileUnreadable, error}}; };
    // "-" is standard input. A pipe is opened without waiting for its writer,
    // and waited on in the event loop: an open or a read that blocks would keep
    // Ctrl+C from ending the run.
    const bool standardInput = path == u"-"_s;
    const int fd
        = standardInput ? STDIN_FILENO : ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return unreadable(systemError(errno, path));
    auto closed = qScopeGuard([&] {
        if (!standardInput)
            ::close(fd);
    });
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0)
        return unreadable(systemError(errno, path));
    if (S_ISDIR(status.st_mode))
        return unreadable(systemError(EISDIR, path));

    // No more of it than a fetch takes: a device or a pipe can be endless.
    const qint64 cap = FetchLimits().maxBytes;
    const bool waits = !S_ISREG(status.st_mode);
    QByteArray bytes;
    char chunk[64 * 1024];
    for (bool wait = waits; bytes.size() <= cap; wait = waits) {
        if (wait)
            waitReadable(fd);
        const auto wanted = static_cast<std::size_t>(std::min<qint64>(sizeof chunk, cap + 1 - bytes.size()));
        const ssize_t got = ::read(fd, chunk, wanted);
        if (got == 0)
            break;
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got < 0)
            return unreadable(systemError(errno, path));
        bytes.append(chunk, got);
    }
    if (bytes.size() > cap) {
        return Failure{UnreadPage{fetchFailureText(FetchError::Kind::TooLarge),
                                  u"the page file is larger than %1 MiB"_s.arg(cap / (1024 * 1024))}};
    }
    return QString::fromUtf8(bytes);
}

} // namespace pellucor
