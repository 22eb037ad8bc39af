/*
 * Builds the main window's controls at fixed pixel positions. Qt stacks siblings in creation
 * order, so each control is drawn over those created before it. Helpers set the shared properties
 * of labels, one-pixel lines, picture controls and buttons. Every picture goes through
 * windowPicture, which tries, in order, a copy made at the exact device size, an @2x twin on dense
 * screens, and pixels baked at build time, and decodes afresh when baked pixels are larger than
 * needed. setupUi then chains the tab order, builds the popup menu and starts the start timer.
 */
#include "shell/Form1Ui.h"

#include "pictures/ReadPicture.h"
#include "platform/AlphaImage.h"
#include "platform/BakedImage.h"
#include "platform/HandCursor.h"
#include "platform/MediaPlayer.h"
#include "shell/BakedPictures.h"
#include "words/Words.h"

#include <QAction>
#include <QFile>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

namespace {

// The pixels the build baked from the window picture `file` (":/assets/NAME.EXT"
// gives ":/baked/NAME.px"), or a null image when it baked none.
QImage bakedPicture(const QString& file)
{
    useBakedPictures();
    // Only the last extension is stripped, so ":/assets/hand.32x32.png" gives
    // ":/baked/hand.32x32.px".
    const QString name = file.section(u'/', -1);
    return bakedImage(u":/baked/"_s + name.left(name.lastIndexOf(u'.')) + u".px"_s);
}

// A window picture read for `shownSize` (logical pixels) at the given pixel
// density: from its copy made at exactly that many pixels when the assets have
// one (NAME.WxH.EXT), else from its twice-as-large twin when the screen is
// that dense, so that it stays sharp, and never decoded larger than it is drawn.
// The pixels baked at build time stand in for a decode that gives the same.
QImage windowPicture(const QString& asset, QSize shownSize, qreal devicePixelRatio)
{
    const qsizetype dot = asset.lastIndexOf(u'.');
    if (shownSize.isValid()) {
        // Shown at 377×397 with ratio 1.25, this gives 471.25×496.25, which rounds to 471×496, so
        // the name tried is NAME.471x496.png.
        const QSize pixels = (QSizeF(shownSize) * devicePixelRatio).toSize();
        const QString fitted = asset.left(dot) + u".%1x%2"_s.arg(pixels.width()).arg(pixels.height()) + asset.mid(dot);
        QImage picture = bakedPicture(fitted);
        // Baked pixels win. The file itself is read only when none were baked and it exists.
        if (picture.isNull() && QFile::exists(fitted))
            picture = QImage(fitted);
        if (!picture.isNull()) {
            // These pixels match the screen one for one, so the picture carries the screen's ratio
            // and draws at exactly shownSize.
            picture.setDevicePixelRatio(devicePixelRatio);
            return picture;
        }
    }
    QString file = asset;
    qreal density = 1;
    // At ratio 1.5 the @2x twin is used when it exists, with density 2. At ratio 1 the twin is
    // never looked for.
    if (devicePixelRatio > 1) {
        const QString twin = asset.left(dot) + u"@2x"_s + asset.mid(dot);
        if (QFile::exists(twin)) {
            file = twin;
            density = 2;
        }
    }
    // For a 377×397 picture at ratio 1.5, the twin gives max(2, 1.5) = 2, so 754×794. Without the
    // twin it gives 1.5, so 566×596. An invalid shownSize means no bound at all.
    const QSize decodedSize = shownSize.isValid() ? shownSize * std::max<qreal>(density, devicePixelRatio) : QSize();
    QImage picture = bakedPicture(file);
    // A picture larger than it is drawn is decoded smaller, which its baked
    // pixels are not.
    if (picture.isNull()
        || (decodedSize.isValid()
            && (picture.width() > decodedSize.width() || picture.height() > decodedSize.height()))) {
        QImageReader reader(file);
        picture = readPicture(reader, decodedSize);
    }
    // The density is that of the file that was chosen, not the screen's: a twin's pixels count as
    // two per logical pixel.
    picture.setDevicePixelRatio(density);
    return picture;
}

// No shown size is passed, so no fitted copy is looked for and the hand is not decoded to a bound.
QCursor handPointer(qreal devicePixelRatio)
{
    // Qt cannot read the Windows cursor file, so the hand comes from its PNG
    // twin; the hot spot is the one stored in hand.cur.
    return handCursor(QPixmap::fromImage(windowPicture(u":/assets/hand.png"_s, {}, devicePixelRatio)), QPoint(5, 0));
}

// With autoSize the label shrinks or grows to its text and keeps only rect's corner. Otherwise the
// text is centred in rect.
QLabel* label(QWidget* parent, const QString& name, const QRect& rect, const QString& text, bool autoSize)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(rect);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(palette);
    // The format stays for later setText calls, so page text containing markup is shown as typed.
    l->setTextFormat(Qt::PlainText);
    if (autoSize) {
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->adjustSize();
        l->move(rect.topLeft());
    } else {
        l->setAlignment(Qt::AlignCenter);
    }
    return l;
}

// The line is vertical when the x coordinates match. Its length is to minus from, so `to` must lie
// right of or below `from`. For example, (96,504) to (96,544) gives a 1×40 frame.
QFrame* line(QWidget* parent, const QString& name, QPoint from, QPoint to)
{
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    const bool vertical = from.x() == to.x();
    f->setGeometry(vertical ? QRect(from.x(), from.y(), 1, to.y() - from.y())
                            : QRect(from.x(), from.y(), to.x() - from.x(), 1));
    QPalette palette = f->palette();
    palette.setColor(QPalette::Window, Qt::white);
    f->setPalette(palette);
    f->setAutoFillBackground(true);
    // Clicks and moves on a line reach whatever lies under it.
    f->setAttribute(Qt::WA_TransparentForMouseEvents);
    return f;
}

// An empty asset leaves the control without a picture. The avatar is built this way and filled
// later. Pictures are read at the parent's pixel density.
AlphaImage* alphaImage(QWidget* parent,
                       const QString& name,
                       const QRect& rect,
                       const QString& asset,
                       int opacity,
                       const QString& accessibleName)
{
    auto* a = new AlphaImage(parent);
    a->setObjectName(name);
    a->setGeometry(rect);
    if (!asset.isEmpty())
        a->setPicture(windowPicture(asset, rect.size(), parent->devicePixelRatioF()));
    a->setOpacity(opacity);
    a->setAccessibleName(accessibleName);
    return a;
}

QPushButton* button(QWidget* parent, const QString& name, const QRect& rect, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(rect);
    // Focus does not make a button the default, so Command1 stays the one default button.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The text is set before adjustSize, so the new size fits the new text, and the position does not
// change.
void setCaption(QLabel& label, const QString& text)
{
    label.setText(text);
    label.adjustSize();
}

// No shown size is given, so there is neither a fitted copy nor a decode bound.
QImage Form1Ui::background(qreal devicePixelRatio)
{
    // Drawn unscaled: the window shows the picture's top-left part, which is as
    // much of it as the build bakes.
    return windowPicture(u":/assets/background.jpg"_s, {}, devicePixelRatio);
}

void Form1Ui::setupUi(QWidget* Form1, MediaPlayer& player, std::chrono::milliseconds startDelay)
{
    // Created first, so it lies behind the poster, which starts at the same corner.
    aicAlphaImage5
        = alphaImage(Form1, u"aicAlphaImage5"_s, {8, 88, 380, 400}, u":/assets/emblem.png"_s, 100, words::EmblemName);

    Image1 = new QLabel(Form1);
    Image1->setObjectName(u"Image1"_s);
    Image1->setGeometry(8, 88, 377, 397);
    // The picture is stretched to the label. PosterArea decodes it at the label's size in device
    // pixels.
    Image1->setScaledContents(true);
    Image1->setAttribute(Qt::WA_TranslucentBackground);
    Image1->setAccessibleName(words::PosterName);

    // Same rect as the poster, and created after it, so the icon lies over it.
    aicAlphaImage1 = alphaImage(
        Form1, u"aicAlphaImage1"_s, {8, 88, 377, 397}, u":/assets/play-normal.png"_s, 100, words::PlayIconName);
    Label1 = label(Form1, u"Label1"_s, {504, 216, 63, 28}, words::Label1Caption, true);
    // Font families are tried in order.
    QFont nameFont = Label1->font();
    nameFont.setFamilies({u"微软雅黑"_s, u"Microsoft YaHei"_s, u"Noto Sans CJK SC"_s, u"WenQuanYi Micro Hei"_s});
    nameFont.setPointSizeF(15.75);
    nameFont.setBold(true);
    Label1->setFont(nameFont);
    // This resizes the label to the larger bold font. Without it the label keeps the size it was
    // measured at with the default font.
    setCaption(*Label1, Label1->text());
    Label2 = label(Form1, u"Label2"_s, {504, 264, 24, 12}, words::Label2Caption, true);
    aicAlphaImage2 = alphaImage(
        Form1, u"aicAlphaImage2"_s, {8, 88, 377, 397}, u":/assets/play-hover.png"_s, 100, words::PlayIconName);
    // Hidden so that the controls match PosterArea's starting state, Poster, which shows only the
    // normal icon.
    aicAlphaImage2->hide();
    // One cursor, made at the window's density, serves both icons.
    const QCursor hand = handPointer(Form1->devicePixelRatioF());
    aicAlphaImage1->setCursor(hand);
    aicAlphaImage2->setCursor(hand);
    Line1 = line(Form1, u"Line1"_s, {416, 200}, {640, 200});
    Line2 = line(Form1, u"Line2"_s, {416, 296}, {640, 296});
    Label3 = label(Form1, u"Label3"_s, {504, 248, 24, 12}, words::Label3Caption, true);
    aicAlphaImage3 = alphaImage(
        Form1, u"aicAlphaImage3"_s, {408, 88, 240, 92}, u":/assets/site-logo.png"_s, 100, words::SiteLogoName);
    aicAlphaImage4
        = alphaImage(Form1, u"aicAlphaImage4"_s, {408, 328, 238, 137}, u":/assets/button-panel.png"_s, 50, {});
    // The band spans x from -904 to -148, entirely left of the window, so it is never seen.
    aicAlphaImage6
        = alphaImage(Form1, u"aicAlphaImage6"_s, {-904, 288, 756, 64}, u":/assets/header-band.png"_s, 100, {});
    aicAlphaImage7 = alphaImage(Form1, u"aicAlphaImage7"_s, {8, 16, 649, 55}, u":/assets/header-band.png"_s, 50, {});
    Line3 = line(Form1, u"Line3"_s, {0, 504}, {672, 504});
    Line4 = line(Form1, u"Line4"_s, {96, 504}, {96, 544});
    Line5 = line(Form1, u"Line5"_s, {576, 504}, {576, 544});
    Label4 = label(Form1, u"Label4"_s, {0, 520, 92, 12}, words::Label4Caption, false);
    Label5 = label(Form1, u"Label5"_s, {112, 520, 460, 12}, words::CheckingVersion, true);
    // Built from the status line's starting text, the way Form1::setStatus rebuilds it for each
    // new text.
    Label5->setAccessibleName(words::StatusLineName.arg(Label5->text()));
    Label6 = label(Form1, u"Label6"_s, {576, 520, 92, 12}, words::Label6Caption, false);
    Image2 = new QLabel(Form1);
    Image2->setObjectName(u"Image2"_s);
    Image2->setGeometry(424, 216, 65, 65);
    Image2->setFrameStyle(QFrame::Box | QFrame::Plain);
    Image2->setLineWidth(1);
    QPalette framePalette = Image2->palette();
    framePalette.setColor(QPalette::WindowText, Qt::white);
    Image2->setPalette(framePalette);
    // The avatar lies in the 65×65 box frame drawn by Image2, with no picture until one is loaded.
    aicAlphaImage8 = alphaImage(Form1, u"aicAlphaImage8"_s, {424, 216, 65, 65}, {}, 100, words::AvatarName);

    // Controls that are windows of their own lie over every drawn one.
    W1 = player.view();
    // The player may offer no view. Then W1 stays null and the tab order skips it.
    if (W1) {
        W1->setParent(Form1);
        W1->setObjectName(u"W1"_s);
        // The view is 441 high, taller than the 397 poster, so while it plays it covers the area
        // beneath the poster as well.
        W1->setGeometry(8, 88, 377, 441);
        W1->setAccessibleName(words::PlayerName);
    }

    Command2 = button(Form1, u"Command2"_s, {528, 336, 113, 41}, words::Command2Caption);
    Command3 = button(Form1, u"Command3"_s, {416, 376, 113, 41}, words::Command3Caption);
    Command4 = button(Form1, u"Command4"_s, {528, 376, 113, 41}, words::Command4Caption);
    Command5 = button(Form1, u"Command5"_s, {416, 336, 113, 41}, words::Command5Caption);
    Command6 = button(Form1, u"Command6"_s, {416, 416, 225, 41}, words::Command6Caption);
    Command7 = button(Form1, u"Command7"_s, {576, 27, 73, 33}, words::Command7Caption);
    Command1 = button(Form1, u"Command1"_s, {504, 27, 73, 33}, words::Command1Caption);
    // Command1 is disabled and is the default until extraction is unlocked.
    // Form1::unlockExtraction enables it.
    Command1->setEnabled(false);
    Command1->setDefault(true);

    // The placeholder is real text, not a Qt placeholder, and AuxiliaryCommands clears or restores
    // it as the pointer moves.
    Text1 = new QLineEdit(words::Text1Placeholder, Form1);
    Text1->setObjectName(u"Text1"_s);
    Text1->setGeometry(16, 32, 473, 18);
    Text1->setEnabled(false);
    // Without tracking, the box would get moves only while a mouse button is held.
    Text1->setMouseTracking(true);
    Text1->setAccessibleName(words::AddressBoxName);

    // Tab order: the player first, the buttons, then 提取 and the address box;
    // the first control that can take the focus gets it.
    QWidget* tabOrder[] = {W1, Command2, Command3, Command4, Command5, Command6, Command7, Command1, Text1};
    QWidget* previous = nullptr;
    // Consecutive non-null controls are chained together. If W1 is null, the chain starts at
    // Command2.
    for (QWidget* w : tabOrder) {
        if (!w)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
    Command2->setFocus();

    menu = new QMenu(words::MenuCaption, Form1);
    menu->setObjectName(u"menu"_s);
    // An empty caption makes a separator, so x2, x1 and x3 separate play, pause, stop and volume
    // in the order they are added.
    auto item = [this](const QString& name, const QString& caption) {
        QAction* a = caption.isEmpty() ? menu->addSeparator() : menu->addAction(caption);
        a->setObjectName(name);
        return a;
    };
    bf2 = item(u"bf2"_s, words::MenuPlay);
    x2 = item(u"x2"_s, {});
    zt = item(u"zt"_s, words::MenuPause);
    x1 = item(u"x1"_s, {});
    tz = item(u"tz"_s, words::MenuStop);
    x3 = item(u"x3"_s, {});
    yl = item(u"yl"_s, words::MenuVolume);

    Timer1 = new QTimer(Form1);
    Timer1->setObjectName(u"Timer1"_s);
    // QTimer repeats by default, so it ticks every startDelay until it is stopped.
    Timer1->setInterval(startDelay);
    Timer1->start();
}

} // namespace pellucor
