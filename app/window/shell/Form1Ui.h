#pragma once

#include <QString>

#include <chrono>

class QAction;
class QFrame;
class QImage;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSize;
class QTimer;
class QWidget;

namespace pellucor {

class AlphaImage;
class MediaPlayer;

// The main window's controls in their first state: positions in pixels (15
// twips each), created back to front so that each lies over the ones listed
// after it, with their captions, pictures, tab order and the popup menu.
//
// Each control is named here by what it does; its object name, which tests and
// tools find it by, is the name the window has always given it:
//
//   member               object name     what it is
//   startTimer           Timer1          starts the version check
//   addressBox           Text1           the page address
//   extractButton        Command1        提取
//   openPageButton       Command7        访问
//   forumButton          Command6        访问官方论坛
//   videoActionsButton   Command5        视频操作: opens the popup menu
//   exitButton           Command4        退出程序
//   copyLinkButton       Command3        复制链接
//   downloadButton       Command2        下载视频
//   avatar               aicAlphaImage8  the author's avatar
//   avatarFrame          Image2          the avatar's frame
//   makerLabel           Label6          the status bar's right cell
//   statusLine           Label5          the status line
//   statusPrompt         Label4          the status bar's left cell
//   statusRightDivider   Line5
//   statusLeftDivider    Line4
//   statusBarRule        Line3
//   addressBand          aicAlphaImage7  the band behind the address row
//   hiddenBand           aicAlphaImage6  a band out of sight
//   buttonPanel          aicAlphaImage4  the panel behind the command buttons
//   siteLogo             aicAlphaImage3  the site's logo
//   dateLabel            Label3          the date
//   pageBottomRule       Line2
//   pageTopRule          Line1
//   litPlayIcon          aicAlphaImage2  the lit play icon
//   descriptionLabel     Label2          the description
//   authorLabel          Label1          the author's name
//   playIcon             aicAlphaImage1  the play icon
//   poster               Image1          the poster
//   playerView           W1              the player's view
//   emblem               aicAlphaImage5  the emblem behind the poster
//   playMenu             menu            播放菜单
//   playAction           bf2             播放
//   separatorAfterPlay   x2
//   pauseAction          zt              暂停
//   separatorAfterPause  x1
//   stopAction           tz              停止
//   separatorAfterStop   x3
//   volumeAction         yl              音量
struct Form1Ui
{
    // Builds every control on `window` in the state it starts in. The player's
    // view becomes playerView; the start timer runs from here on.
    void setupUi(QWidget* window, MediaPlayer& player, std::chrono::milliseconds startDelay);

    // The window's background picture, at the window's pixel density.
    static QImage background(qreal devicePixelRatio);
    // The picture `asset` (":/assets/NAME.EXT") as a control `shownSize` large
    // gets it at that density.
    static QImage picture(const QString& asset, QSize shownSize, qreal devicePixelRatio);

    // Controls, front to back, as in the table above.
    QTimer* startTimer = nullptr;
    QLineEdit* addressBox = nullptr;
    QPushButton* extractButton = nullptr;
    QPushButton* openPageButton = nullptr;
    QPushButton* forumButton = nullptr;
    QPushButton* videoActionsButton = nullptr;
    QPushButton* exitButton = nullptr;
    QPushButton* copyLinkButton = nullptr;
    QPushButton* downloadButton = nullptr;
    AlphaImage* avatar = nullptr;
    QLabel* avatarFrame = nullptr;
    QLabel* makerLabel = nullptr;
    QLabel* statusLine = nullptr;
    QLabel* statusPrompt = nullptr;
    QFrame* statusRightDivider = nullptr;
    QFrame* statusLeftDivider = nullptr;
    QFrame* statusBarRule = nullptr;
    AlphaImage* addressBand = nullptr;
    AlphaImage* hiddenBand = nullptr;
    AlphaImage* buttonPanel = nullptr;
    AlphaImage* siteLogo = nullptr;
    QLabel* dateLabel = nullptr;
    QFrame* pageBottomRule = nullptr;
    QFrame* pageTopRule = nullptr;
    AlphaImage* litPlayIcon = nullptr;
    QLabel* descriptionLabel = nullptr;
    QLabel* authorLabel = nullptr;
    AlphaImage* playIcon = nullptr;
    QLabel* poster = nullptr;
    QWidget* playerView = nullptr;
    AlphaImage* emblem = nullptr;
    QMenu* playMenu = nullptr;
    QAction* playAction = nullptr;
    QAction* separatorAfterPlay = nullptr;
    QAction* pauseAction = nullptr;
    QAction* separatorAfterPause = nullptr;
    QAction* stopAction = nullptr;
    QAction* separatorAfterStop = nullptr;
    QAction* volumeAction = nullptr;
};

// Sets a label's caption; the label takes the text's size, keeping its top-left corner.
void setCaption(QLabel& label, const QString& text);

} // namespace pellucor
