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
