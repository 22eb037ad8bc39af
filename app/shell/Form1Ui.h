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

// The main window's controls in their first state, under their control names
// (which are also their object names: Command1, Label5...): positions in
// pixels (15 twips each), created back
// to front so that each lies over the ones listed after it, with their
// captions, pictures, tab order and the popup menu.
struct Form1Ui
{
    // Builds every control on `Form1` in the state it starts in. The player's
    // view becomes W1; the start timer runs from here on.
    void setupUi(QWidget* Form1, MediaPlayer& player, std::chrono::milliseconds startDelay);

    // The window's background picture, at the window's pixel density.
    static QImage background(qreal devicePixelRatio);

    // Controls, front to back.
    QTimer* Timer1 = nullptr; // starts the version check
    QLineEdit* Text1 = nullptr; // the page address
    QPushButton* Command1 = nullptr; // 提取
    QPushButton* Command7 = nullptr; // 访问
    QPushButton* Command6 = nullptr; // 访问官方论坛
    QPushButton* Command5 = nullptr; // 视频操作: the popup menu
    QPushButton* Command4 = nullptr; // 退出程序
    QPushButton* Command3 = nullptr; // 复制链接
    QPushButton* Command2 = nullptr; // 下载视频
    AlphaImage* aicAlphaImage8 = nullptr; // the author's avatar
    QLabel* Image2 = nullptr; // the avatar's frame
    QLabel* Label6 = nullptr; // the status bar's right cell
    QLabel* Label5 = nullptr; // the status line
    QLabel* Label4 = nullptr; // the status bar's left cell
    QFrame* Line5 = nullptr;
    QFrame* Line4 = nullptr;
    QFrame* Line3 = nullptr;
    AlphaImage* aicAlphaImage7 = nullptr; // the band behind the address row
    AlphaImage* aicAlphaImage6 = nullptr; // a band out of sight
    AlphaImage* aicAlphaImage4 = nullptr; // the panel behind the command buttons
    AlphaImage* aicAlphaImage3 = nullptr; // the site's logo
    QLabel* Label3 = nullptr; // the date
    QFrame* Line2 = nullptr;
    QFrame* Line1 = nullptr;
    AlphaImage* aicAlphaImage2 = nullptr; // the lit play icon
    QLabel* Label2 = nullptr; // the description
    QLabel* Label1 = nullptr; // the author's name
    AlphaImage* aicAlphaImage1 = nullptr; // the play icon
    QLabel* Image1 = nullptr; // the poster
    QWidget* W1 = nullptr; // the player's view
    AlphaImage* aicAlphaImage5 = nullptr; // the emblem behind the poster
    QMenu* menu = nullptr; // 播放菜单
    QAction* bf2 = nullptr; // 播放
    QAction* x2 = nullptr;
    QAction* zt = nullptr; // 暂停
    QAction* x1 = nullptr;
    QAction* tz = nullptr; // 停止
    QAction* x3 = nullptr;
    QAction* yl = nullptr; // 音量
};

// Sets a label's caption; the label takes the text's size, keeping its top-left corner.
void setCaption(QLabel& label, const QString& text);

} // namespace pellucor
