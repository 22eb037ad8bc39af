#pragma once

// A process a test starts must not outlive the test, however the test ends: a
// failed check returns through the QProcess's destructor, which kills it, but
// an abort (the watchdog's, a crash) or a kill of the test runs no destructor.

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

// Has the kernel kill what `process` starts once this test process is gone,
// after `alsoInChild` (what else the child is to do before exec, as
// QProcess::setChildProcessModifier would, which this takes the place of).
// Call before start(). The kernel watches the thread that starts the process:
// start it from the main thread, which lives as long as the test.
template <typename Step = void (*)()>
void endsWithThisTest(
    QProcess& process, Step alsoInChild = [] {})
{
    const pid_t test = ::getpid();
    process.setChildProcessModifier([test, alsoInChild] {
        // Runs in the child between fork and exec: system calls only.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != test) // the test was gone before the line above
            ::_exit(127);
        alsoInChild();
    });
}
