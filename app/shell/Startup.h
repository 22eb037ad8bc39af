#pragma once

#include "net/GetBody.h"
#include "shell/Addresses.h"

#include <QMessageBox>
#include <QString>

namespace pellucor {

// What happens between the program's start and the moment 提取 can be used:
// loading the window (player hidden, skin attached, icon cleared), then, on
// the start timer's first tick, the check of the vendor's version file.
class Startup
{
public:
    // What start-up needs of the window.
    class Window
    {
    public:
        virtual void hidePlayer() = 0;
        virtual void clearWindowIcon() = 0;
        virtual FetchResult GetBody(const QString& URL) = 0;
        virtual void setStatus(const QString& text) = 0;
        virtual QMessageBox::StandardButton
        ask(const QString& text, QMessageBox::Icon icon, QMessageBox::StandardButtons buttons)
            = 0;
        virtual void unlockExtraction() = 0; // the address box and 提取, which Enter presses
        virtual void launch(const QString& address) = 0;
        virtual void closeWindow() = 0; // a close request, which the closing dialog answers
        virtual void endProgram() = 0;
        virtual void stopStartTimer() = 0; // Timer1
    protected:
        ~Window() = default;
    };

    // The skin file is "skinh.she" in `programFolder`.
    Startup(const Addresses& addresses, const QString& programFolder, Window& window);

    void Form_Load();
    void versionCheck(); // Timer1's tick

private:
    Addresses m_addresses;
    QString m_skinFile;
    Window& m_window;
    // The wait for the version file handles events, the timer's ticks
    // included: only the first tick checks.
    bool m_versionCheckStarted = false;
};

} // namespace pellucor
