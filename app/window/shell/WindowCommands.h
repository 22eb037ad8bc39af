#pragma once

#include "config/Settings.h"

#include <QObject>

class QLineEdit;

namespace pellucor {

class DownloadHandler;
class MainWindow;
class PageExtractor;

// The window's commands around an extraction — 下载视频, 复制链接, 退出程序,
// 访问官方论坛, 访问 — and the closing dialog that answers every close request.
class WindowCommands : public QObject
{
    Q_OBJECT
public:
    // The page to open is the one in `addressBox`; the video, its name and the
    // address rule are the extraction's; `downloads` takes the video to save.
    WindowCommands(const Settings& settings,
                   const QLineEdit& addressBox,
                   MainWindow& window,
                   const PageExtractor& extraction,
                   DownloadHandler& downloads,
                   QObject* parent = nullptr);

    // Every close request: true when the program is to end. While downloads
    // run, the user agrees to cancel them before the closing dialog.
    bool closeRequested();

public slots:
    void download();
    void copyLink();
    void exit(); // a close request
    void visitForum();
    void openPage();

private:
    bool haveVideo();
    bool leavingDownloadsAgreed();
    void endProgram();

    Settings m_settings;
    const QLineEdit& m_addressBox;
    MainWindow& m_window;
    const PageExtractor& m_extraction;
    DownloadHandler& m_downloads;
};

} // namespace pellucor
