#pragma once

// pellucor-extract (PELLUCOR_EXTRACT_EXE) run as its own process, waited for
// in an event loop, so that a loopback server on the test's own thread can
// answer it meanwhile.

#include "support/ChildProcess.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QSignalSpy>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

struct ExtractRun
{
    int exitCode = -1; // -1: it crashed, or did not end within a minute
    QList<QJsonObject> lines; // its output, a JSON object a line
    QList<QByteArray> rawLines; // the same lines as they came
    QByteArray err;

    // Reads what `process` said and how it ended, once it has.
    static ExtractRun of(QProcess& process)
    {
        ExtractRun run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.err = process.readAllStandardError();
        for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
            if (line.isEmpty())
                continue;
            run.rawLines.append(line);
            run.lines.append(QJsonDocument::fromJson(line).object());
        }
        return run;
    }
};

inline ExtractRun runExtract(const QStringList& args)
{
    QProcess process;
    endsWithThisTest(process);
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(QStringLiteral(PELLUCOR_EXTRACT_EXE), args);
    if (!finished.wait(60'000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return ExtractRun::of(process);
}

// Where a standard stream of a run goes instead of to the test: what a
// caller's redirection can leave it.
enum class Sink {
    FullDisk, // /dev/full: every write fails with ENOSPC
    Closed, // the descriptor is closed (>&-, <&-)
    ReaderGone, // a pipe whose reader has ended: EPIPE, and SIGPIPE unless ignored
};

// Has `process` start with its descriptor `fd` going to `sink`, whatever
// QProcess made of it.
inline void sendInChild(QProcess& process, int fd, Sink sink)
{
    // Runs in the child between fork and exec: system calls only.
    endsWithThisTest(process, [fd, sink] {
        switch (sink) {
        case Sink::FullDisk:
            if (const int full = ::open("/dev/full", O_WRONLY); full >= 0) {
                ::dup2(full, fd);
                ::close(full);
            }
            break;
        case Sink::Closed:
            ::close(fd);
            break;
        case Sink::ReaderGone:
            if (int ends[2]; ::pipe(ends) == 0) {
                ::close(ends[0]);
                ::dup2(ends[1], fd);
                ::close(ends[1]);
            }
            break;
        }
    });
}
