#include "process/Interruptions.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#include <vector>

namespace pellucor {

namespace {

int signalPipe[2] = {-1, -1};

// What is held now, in the order it was taken; only the main thread holds any.
std::vector<UndoOnSignal*>& heldUndos()
{
    static std::vector<UndoOnSignal*> held;
    return held;
}

extern "C" void noteSignal(int signal)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &number, 1);
    errno = saved;
}

} // namespace

UndoOnSignal::UndoOnSignal(std::function<void()> undo)
    : m_undo(std::move(undo))
{
    heldUndos().push_back(this);
}

UndoOnSignal::~UndoOnSignal()
{
    std::erase(heldUndos(), this);
}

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
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
            ::sigaction(signal, &action, nullptr);
    }
}

void Interruptions::end()
{
    unsigned char signal = 0;
    if (::read(signalPipe[0], &signal, 1) != 1)
        return;
    const int removed = m_endDownloads ? m_endDownloads() : 0;
    for (auto held = heldUndos().rbegin(); held != heldUndos().rend(); ++held)
        (*held)->m_undo();
    // On a terminal the progress line is being redrawn: start a line of our own.
    std::fprintf(stderr,
                 "%s%s: stopped by SIG%s%s\n",
                 ::isatty(STDERR_FILENO) == 1 ? "\r\x1b[K" : "",
                 m_program.constData(),
                 sigabbrev_np(signal) ? sigabbrev_np(signal) : "?",
                 removed > 0 ? "; the unfinished downloads' part files were removed" : "");
    std::fflush(nullptr);
    // The handler is ours and the signal not blocked here (this is the event
    // loop, not the handler): with the default action back, raising it ends
    // the program as it would have without the clean-up.
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
    std::_Exit(128 + signal); // not reached
}

} // namespace pellucor
