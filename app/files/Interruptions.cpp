/*
 * Turns SIGINT, SIGTERM and SIGHUP into an orderly exit. The constructor opens a non-blocking
 * pipe, has the event loop watch its read end, and installs noteSignal for each signal not already
 * ignored. noteSignal only writes the signal number to the pipe. end, run by the event loop, reads
 * it, calls endDownloads, says on stderr which signal stopped the program and exits.
 */
#include "files/Interruptions.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace pellucor {

namespace {

int signalPipe[2] = {-1, -1};

extern "C" void noteSignal(int signal)
{
    // Saved and restored because write may change errno under the code the signal interrupted.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // The write end is non-blocking, so a full pipe drops the byte rather than stalling the
    // handler.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &number, 1);
    errno = saved;
}

} // namespace

Interruptions::Interruptions(const QString& program, std::function<int()> endDownloads, QObject* parent)
    : QObject(parent)
    , m_program(program.toLocal8Bit())
    , m_endDownloads(std::move(endDownloads))
{
    // Without the pipe the signals keep their default action: the run ends
    // all the same, only its part file stays.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &Interruptions::end);
    struct sigaction action
    {
    };
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction before
        {
        };
        // Checked first so that a signal ignored at startup keeps SIG_IGN.
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
            ::sigaction(signal, &action, nullptr);
    }
}

void Interruptions::end()
{
    unsigned char signal = 0;
    // A failed or empty read is taken as no signal, and the program goes on.
    if (::read(signalPipe[0], &signal, 1) != 1)
        return;
    const int removed = m_endDownloads ? m_endDownloads() : 0;
    // On a terminal the progress line is being redrawn: start a line of our own.
    std::fprintf(stderr,
                 "%s%s: stopped by SIG%s%s\n",
                 ::isatty(STDERR_FILENO) == 1 ? "\r\x1b[K" : "",
                 m_program.constData(),
                 sigabbrev_np(signal) ? sigabbrev_np(signal) : "?",
                 removed > 0 ? "; the unfinished downloads' part files were removed" : "");
    std::fflush(nullptr);
    // _Exit skips atexit handlers and static destructors, so nothing more runs after the flush.
    std::_Exit(128 + signal);
}

} // namespace pellucor
