#pragma once

#include <QMessageBox>
#include <QString>

namespace pellucor {

// What the window's subsystems do through the main window: write the status
// line, ask in a message box, open an address in the browser, close the window
// or end the program. Form1 is the one that does it; what else a subsystem
// needs it is handed, and what it has to tell the others it says by a signal.
class MainWindow
{
public:
    virtual void setStatus(const QString& text) = 0; // the status line
    // A modal box over the window, with the title every box of the program has.
    virtual QMessageBox::StandardButton
    ask(const QString& text, QMessageBox::Icon icon, QMessageBox::StandardButtons buttons)
        = 0;
    void inform(const QString& text) { ask(text, QMessageBox::Information, QMessageBox::Ok); }
    virtual void launch(const QString& address) = 0; // in the user's browser, not waiting for it
    virtual void closeWindow() = 0; // a close request, which the closing dialog answers
    virtual void endProgram() = 0; // at once: no dialog, no further event

protected:
    ~MainWindow() = default;
};

} // namespace pellucor
