#pragma once

#include "shell/Addresses.h"

#include <QString>

class QLineEdit;
class QMimeData;

namespace pellucor {

class DownloadHandler;
class MainWindow;
class PageExtractor;

// The small commands around extraction (下载视频, 复制链接, 退出程序, 访问官方论坛,
// 访问), the closing dialog that answers every close request, and the address
// box's conveniences: its placeholder text and pasting by double-click.
class AuxiliaryCommands
{
public:
    // `Text1` is the address box; the video, its name and the address rule
    // are the extraction's; `downloads` is Web1's download handling.
    AuxiliaryCommands(const Addresses& addresses,
                      QLineEdit& Text1,
                      MainWindow& window,
                      const PageExtractor& extraction,
                      DownloadHandler& downloads);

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
    MainWindow& m_window;
    const PageExtractor& m_extraction;
    DownloadHandler& m_downloads;
};

} // namespace pellucor
