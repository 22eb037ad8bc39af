#pragma once

#include <QString>

namespace pellucor {

// Opens an address in the user's browser without waiting for it.
class Launcher
{
public:
    virtual ~Launcher() = default;
    // False, saying why in `why`, when no browser could be started.
    virtual bool launch(const QString& address, QString* why) = 0;
};

// Hands the address to the desktop's URL opener, xdg-open, as a single
// argument: no shell ever sees it, so nothing in the text can run a command.
class DesktopLauncher : public Launcher
{
public:
    bool launch(const QString& address, QString* why) override;
};

} // namespace pellucor
