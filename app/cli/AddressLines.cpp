#include "cli/AddressLines.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

AddressLines::AddressLines(int fd)
    : m_fd(fd)
{
}

// Reads what the input has. While there is nothing yet, the wait is the event
// loop's, so that what it watches (a signal noted on a pipe, for one) gets its
// turn; without an event loop the read itself waits.
bool AddressLines::fill()
{
    char chunk[16 * 1024];
    for (;;) {
        if (QCoreApplication::instance()) {
            QSocketNotifier readable(m_fd, QSocketNotifier::Read);
            QEventLoop loop;
            QObject::connect(&readable, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
            loop.exec();
        }
        const ssize_t got = ::read(m_fd, chunk, sizeof chunk);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0) {
            // A signal that came with the end of the input still counts.
            if (QCoreApplication::instance())
                QCoreApplication::processEvents();
            return false;
        }
        m_buffer.append(chunk, got);
        return true;
    }
}

// The next line, line break and all, or what is left at the end of the input.
// Of a line past the limit nothing is kept: it is dropped as it is read.
AddressLines::Taken AddressLines::take(QByteArray& line)
{
    bool overLong = false;
    for (;;) {
        const qsizetype lineBreak = m_buffer.indexOf('\n', m_scanned);
        if (lineBreak >= 0) {
            line = m_buffer.first(lineBreak + 1);
            m_buffer.remove(0, lineBreak + 1);
            m_scanned = 0;
            return overLong ? Taken::TooLong : Taken::Line;
        }
        if (m_buffer.size() > MaxAddressLineBytes) {
            overLong = true;
            m_buffer.clear();
        }
        m_scanned = m_buffer.size();
        if (m_atEnd || !fill()) {
            m_atEnd = true;
            line = std::exchange(m_buffer, {});
            m_scanned = 0;
            if (overLong)
                return Taken::TooLong;
            return line.isEmpty() ? Taken::Nothing : Taken::Line;
        }
    }
}

bool AddressLines::next(QString& address)
{
    QByteArray line;
    for (Taken taken = take(line); taken != Taken::Nothing; taken = take(line)) {
        ++m_lineNumber;
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        const bool tooLong = taken == Taken::TooLong || line.size() > MaxAddressLineBytes;
        if (tooLong || line.contains('\0')) {
            // The line itself is not repeated: it may be huge, or hold anything.
            std::fprintf(stderr, "pellucor-extract: standard input: line %lld ", static_cast<long long>(m_lineNumber));
            if (tooLong)
                std::fprintf(stderr, "is longer than %lld bytes", static_cast<long long>(MaxAddressLineBytes));
            else
                std::fputs("holds a NUL byte", stderr);
            std::fputs(", skipped\n", stderr);
            ++m_skipped;
            continue;
        }
        // A list may hold blank lines and comments, as a shell script does.
        const QByteArray text = line.trimmed();
        if (!text.isEmpty() && !text.startsWith('#')) {
            address = QString::fromUtf8(line);
            return true;
        }
    }
    return false;
}

} // namespace pellucor
