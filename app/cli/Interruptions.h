#pragma once

#include <QObject>

namespace pellucor {

// Ends pellucor-extract on SIGINT, SIGTERM or SIGHUP as those signals end a
// program, with status 128 + the signal, having first removed the part files
// of the downloads not yet complete: nothing is left behind for a later run to
// step around. The signal handler only notes the signal on a pipe; the event
// loop, which runs whenever the program waits, does the rest. A signal that was
// ignored when the program started (nohup) stays ignored.
class Interruptions : public QObject
{
    Q_OBJECT
public:
    explicit Interruptions(QObject* parent = nullptr);

private:
    void end();
};

} // namespace pellucor
