#pragma once

// A process a test starts must not outlive the test, however the test ends: a
// failed check returns through the QProcess's destructor, which kills it, but
// an abort (the watchdog's, a crash) or a kill of the test runs no destructor.

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

// Has the kernel kill what `process` starts once this test process is gone.
// Call before start(). The kernel watches the thread that starts the process:
// start it from the main thread, which lives as long as the test.
inline void endsWithThisTest(QProcess& process)
{
    const pid_t test = ::getpid();
    process.setChildProcessModifier([test] {
        // Runs in the child between fork and exec: system calls only.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != test) // the test was gone before the line above
            ::_exit(127);
    });
}
