#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace pellucor {

// Ends the program on SIGINT, SIGTERM or SIGHUP (Ctrl+C, kill, the end of a
// session) as those signals end a program, with status 128 + the signal,
// having first removed the part files of the downloads not yet complete, as
// leaving the window by its own means does: nothing is left behind for a later
// run to step around. The signal handler only notes the signal on a pipe; the
// event loop, which runs whenever the program waits, does the rest. A signal
// that was ignored when the program started (nohup) stays ignored. One for the
// whole program, made once its event loop can run.
class Interruptions : public QObject
{
    Q_OBJECT
public:
    // `program` names the program in the line said on stderr;
    // `endDownloads` ends the downloads and says how many part files it removed.
    Interruptions(const QString& program, std::function<int()> endDownloads, QObject* parent = nullptr);

private:
    void end();

    QByteArray m_program;
    std::function<int()> m_endDownloads;
};

} // namespace pellucor
