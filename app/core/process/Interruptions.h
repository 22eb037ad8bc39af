#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace pellucor {

// Ends the program on SIGINT, SIGTERM or SIGHUP (Ctrl+C, kill, the end of a
// session) by that signal, having first removed the part files of the
// downloads not yet complete, as leaving the window by its own means does:
// nothing is left behind for a later run to step around. The program dies of
// the signal itself (the default action, raised again), so that the shell sees
// it (status 130, 143, 129) and a loop calling the program stops on Ctrl+C as
// it would for any other command. The signal handler only notes the signal on
// a pipe; the event loop, which runs whenever the program waits, does the rest.
// A signal that was ignored when the program started (nohup) stays ignored.
// One for the whole program, made once its event loop can run.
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

// Something to undo should a signal end the program while it is held, such as
// a folder made for a dialog that closing the dialog would take away again.
// Held by the code that made the thing, for as long as it would undo it
// itself; undone, latest first, before the program ends by the signal.
class UndoOnSignal
{
public:
    explicit UndoOnSignal(std::function<void()> undo);
    ~UndoOnSignal();
    UndoOnSignal(const UndoOnSignal&) = delete;
    UndoOnSignal& operator=(const UndoOnSignal&) = delete;

private:
    friend class Interruptions;
    std::function<void()> m_undo;
};

} // namespace pellucor
