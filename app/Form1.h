#pragma once

#include "extract/PageRecord.h"
#include "net/GetBody.h"
#include "net/HttpFetch.h"
#include "shell/Addresses.h"

#include <QImage>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <chrono>

class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QNetworkAccessManager;
class QPushButton;

namespace pellucor {

class AlphaImage;
class DownloadHandler;
class Launcher;
class MediaPlayer;
class MessageBoxes;
class ProgramExit;

// The main window. It owns every control, the page record and the playing
// flag; its handlers are spread over the subsystem folders, one per event.
class Form1 : public QWidget
{
    Q_OBJECT
public:
    // What the window needs from outside; tests hand in doubles.
    struct Services
    {
        Addresses addresses = Addresses::builtIn();
        QNetworkAccessManager* network = nullptr;
        MediaPlayer* player = nullptr;
        MessageBoxes* messageBoxes = nullptr;
        Launcher* launcher = nullptr;
        ProgramExit* programExit = nullptr;
        DownloadHandler* downloads = nullptr;
        QString programFolder; // holds the skin file and the avatar file
        QString dataFolder; // the avatar file's home when the program folder is read-only
        FetchLimits pageLimits;
        FetchLimits pictureLimits{std::chrono::seconds(20), std::chrono::seconds(60), 32 * 1024 * 1024};
        std::chrono::milliseconds startDelay{1000};
    };

    explicit Form1(const Services& services, QWidget* parent = nullptr);
    ~Form1() override;

    // Loading: hides the player, attaches the skin, clears the window icon.
    void Form_Load();

    // Operations shared by the handlers.
    bool CheckPageAddress();
    FetchResult GetBody(const QString& URL);
    QImage LoadPicture(const QString& strFileName);
    void DownloadAvatar(const QString& address);
    void tzstop();
    QString avatarFilePath() const;

    // Handlers.
    void on_Command1_clicked(); // 提取
    void on_Command2_clicked(); // 下载视频
    void on_Command3_clicked(); // 复制链接
    void on_Command4_clicked(); // 退出程序
    void on_Command5_clicked(); // 视频操作
    void on_Command6_clicked(); // 访问官方论坛
    void on_Command7_clicked(); // 访问
    void on_Timer1_timeout();
    void on_aicAlphaImage1_pointerOver();
    void on_aicAlphaImage2_pointerLeave();
    void on_aicAlphaImage2_clicked();
    void on_bf2_triggered();
    void on_zt_triggered();
    void on_tz_triggered();
    void on_yl_triggered();
    void on_W1_playStateChanged(int state);
    void on_W1_failed(const QString& reason);
    void on_Form1_pointerMoved();
    void on_Text1_pointerMoved();
    void on_Text1_doubleClicked();

    // Where the popup menu opens, in the window's coordinates (pixels).
    QPoint menuPosition() const;

    PageRecord strData;
    qint16 intPlaying = 0;

    // Controls, front to back.
    QTimer* Timer1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command7 = nullptr;
    QPushButton* Command6 = nullptr;
    QPushButton* Command5 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command2 = nullptr;
    DownloadHandler* Web1 = nullptr;
    AlphaImage* aicAlphaImage8 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label4 = nullptr;
    QFrame* Line5 = nullptr;
    QFrame* Line4 = nullptr;
    QFrame* Line3 = nullptr;
    AlphaImage* aicAlphaImage7 = nullptr;
    AlphaImage* aicAlphaImage6 = nullptr;
    AlphaImage* aicAlphaImage4 = nullptr;
    AlphaImage* aicAlphaImage3 = nullptr;
    QLabel* Label3 = nullptr;
    QFrame* Line2 = nullptr;
    QFrame* Line1 = nullptr;
    AlphaImage* aicAlphaImage2 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label1 = nullptr;
    AlphaImage* aicAlphaImage1 = nullptr;
    QLabel* Image1 = nullptr;
    MediaPlayer* W1 = nullptr;
    AlphaImage* aicAlphaImage5 = nullptr;
    QMenu* menu = nullptr;
    QAction* bf2 = nullptr;
    QAction* x2 = nullptr;
    QAction* zt = nullptr;
    QAction* x1 = nullptr;
    QAction* tz = nullptr;
    QAction* x3 = nullptr;
    QAction* yl = nullptr;

    static QString placeholderText();
    static QString boxTitle();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void connectHandlers();
    void setCaption(QLabel* label, const QString& text);
    void setStatus(const QString& text) { setCaption(Label5, text); }
    void endPlayback(const QString& status); // stop handling, ending with `status`
    QMessageBox::StandardButton ask(const QString& text, QMessageBox::Icon icon, QMessageBox::StandardButtons buttons);
    void launch(const QString& address);
    void endProgram();

    Services m_services;
    QImage m_background;
    bool m_versionCheckStarted = false;
    bool m_inStopHandling = false;
    bool m_playbackFailed = false; // since the video was last started from the icon
    bool m_noVideoBoxOpen = false;
    bool m_leftDuringNoVideoBox = false;
};

} // namespace pellucor
