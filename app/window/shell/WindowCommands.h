#pragma once

#include "config/Settings.h"
#include "files/DownloadName.h"

#include <QObject>

class QLineEdit;

namespace pellucor {

class DownloadHandler;
class MainWindow;
class PageExtractor;
struct ExtractionOutcome;

// The window's commands around an extraction — 下载视频, 复制链接, 退出程序,
// 访问官方论坛, 访问 — and the closing dialog that answers every close request.
class WindowCommands : public QObject
{
    Q_OBJECT
public:
    // The page to open is the one in `addressBox`, by the extraction's address
    // rule; the video and its name are the shown page's; `downloads` takes the
    // video to save.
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
    // The page shown from now on: its own video, if any, and what names it.
    void pageShown(const pellucor::ExtractionOutcome& page);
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
    QString m_video;
    NameHint m_nameHint;
};

} // namespace pellucor
