#include "platform/Launcher.h"

#include <QProcess>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

void DesktopLauncher::launch(const QString& address)
{
    const QString opener = QStandardPaths::findExecutable(u"xdg-open"_s);
    if (opener.isEmpty()) {
        emit failed(address, {LaunchFailure::NoOpener, {}, -1});
        return;
    }
    auto* process = new QProcess(this);
    process->setProgram(opener);
    process->setArguments({address});
    // The opener, and the browser it starts, report to the terminal in their
    // own words; what went wrong reaches the user through failed().
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // The opener may run as long as the browser it starts: its end is awaited
    // on the event loop, never by blocking it.
    connect(process, &QProcess::errorOccurred, this, [this, process, address, opener](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return; // a crash ends in finished() as well
        emit failed(address, {LaunchFailure::NotStarted, opener, -1});
        process->deleteLater();
    });
    connect(process,
            &QProcess::finished,
            this,
            [this, process, address, opener](int exitCode, QProcess::ExitStatus exitStatus) {
                const bool crashed = exitStatus != QProcess::NormalExit;
                if (crashed || exitCode != 0)
                    emit failed(address, {LaunchFailure::OpenerFailed, opener, crashed ? -1 : exitCode});
                process->deleteLater();
            });
    process->start();
}

} // namespace pellucor
