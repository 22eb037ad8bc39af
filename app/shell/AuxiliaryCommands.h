#pragma once

#include "shell/Addresses.h"

#include <QMessageBox>
#include <QString>

class QLineEdit;
class QMimeData;

namespace pellucor {

// The small commands around extraction (下载视频, 复制链接, 退出程序, 访问官方论坛,
// 访问), the closing dialog that answers every close request, and the address
// box's conveniences: its placeholder text and pasting by double-click.
class AuxiliaryCommands
{
public:
    // What the commands need of the window.
    class Window
    {
    public:
        virtual QString videoAddress() const = 0;
        virtual void navigate(const QString& address) = 0; // Web1: the download handling
        virtual bool CheckPageAddress() = 0; // the address rule on the address box
        virtual void setStatus(const QString& text) = 0;
        virtual QMessageBox::StandardButton
        ask(const QString& text, QMessageBox::Icon icon, QMessageBox::StandardButtons buttons)
            = 0;
        virtual void launch(const QString& address) = 0;
        virtual void closeWindow() = 0;
        virtual void endProgram() = 0;
        virtual int runningDownloads() const = 0;
        virtual void endDownloads() = 0; // cancels them, leaving no part file behind

    protected:
        ~Window() = default;
    };

    // `Text1` is the address box.
    AuxiliaryCommands(const Addresses& addresses, QLineEdit& Text1, Window& window);

    static QString placeholderText();

    void download(); // Command2
    void copyLink(); // Command3
    void exit(); // Command4
    void visitForum(); // Command6
    void openPage(); // Command7
    // Every close request: true when the program is to end. While downloads
    // run, the user agrees to cancel them before the closing dialog.
    bool closeRequested();

    void pointerOverWindow(); // over the window's own surface, not a control
    void pointerOverAddressBox();
    void addressBoxDoubleClicked();
    // A link dragged over the window, from a browser or a chat, may be dropped
    // while the address box takes input; dropped, it replaces the box's text,
    // as a paste does. Nothing else starts.
    bool takesDrop(const QMimeData& dropped) const;
    void dropped(const QMimeData& dropped);

private:
    bool haveVideo();
    bool leavingDownloadsAgreed();
    void endProgram();

    Addresses m_addresses;
    QLineEdit& m_Text1;
    Window& m_window;
};

} // namespace pellucor
