#pragma once

#include <QObject>
#include <QString>

namespace pellucor {

// Why no browser came up for an address.
struct LaunchFailure
{
    enum Kind {
        NoOpener, // the desktop's URL opener is not installed
        NotStarted, // it is there but could not be started
        OpenerFailed, // it ran and said it could not open the address
    };
    Kind kind = NoOpener;
    QString opener; // the opener's path, once found
    int exitStatus = -1; // OpenerFailed: the opener's exit status; -1 when it crashed
};

// Opens an address in the user's browser without waiting for it.
class Launcher : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Hands `address` on and returns at once. When no browser comes up,
    // failed() says why: from inside this call, or later, when the opener ends.
    virtual void launch(const QString& address) = 0;

signals:
    void failed(const QString& address, const pellucor::LaunchFailure& why);
};

// Hands the address to the desktop's URL opener, xdg-open, as a single
// argument: no shell ever sees it, so nothing in the text can run a command.
class DesktopLauncher : public Launcher
{
    Q_OBJECT
public:
    using Launcher::Launcher;

    void launch(const QString& address) override;
};

} // namespace pellucor
