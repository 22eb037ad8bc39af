#pragma once

#include <QString>

namespace pellucor {

// Opens an address in the user's browser without waiting for it.
class Launcher
{
public:
    virtual ~Launcher() = default;
    virtual void launch(const QString& address) = 0;
};

// Hands the address to the desktop's URL opener as a single argument: no shell
// ever sees it, so nothing in the text can run a command.
class DesktopLauncher : public Launcher
{
public:
    void launch(const QString& address) override;
};

} // namespace pellucor
