/*
 * Builds the main window's controls at fixed pixel positions and picks each window picture's best
 * copy. windowPicture tries size-fitted copies, then the plain file or its @2x twin, preferring
 * pixels baked into the resources and bounding any decode by the drawn size. setupUi creates
 * controls back to front, chains the tab order, fills the popup menu and starts the start timer.
 */
#include "shell/Form1Ui.h"

#include "downloadwindows/WindowPlacement.h"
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
    // Registers the baked resource first; later calls return at once, so every lookup may call it.
    useBakedPictures();
    const QString name = file.section(u'/', -1);
    // Example: ":/assets/play-normal.566x596.png" keeps "play-normal.566x596.png" after the last
    // slash, drops ".png" and becomes ":/baked/play-normal.566x596.px".
    return bakedImage(u":/baked/"_s + name.left(name.lastIndexOf(u'.')) + u".px"_s);
}

// A window picture read for `shownSize` (logical pixels) at the given pixel
// density: from its copy made at exactly that many pixels when the assets have
// one (NAME.WxH.EXT), else, on a denser screen, from its copy made for twice
// as many, which the paint scales, else from its twice-as-large twin when the
// screen is that dense, so that it stays sharp, and never decoded larger than
// it is drawn. The pixels baked at build time stand in for a decode that gives
// the same.
QImage windowPicture(const QString& asset, QSize shownSize, qreal devicePixelRatio)
{
    const qsizetype dot = asset.lastIndexOf(u'.');
    // Fitted copies are tried at the screen's density, plus 2 when the screen is denser than 1 but
    // not exactly 2; 1.5 tries two densities, 1 or 2 tries one.
    QList<qreal> fittedDensities{devicePixelRatio};
    if (devicePixelRatio > 1 && devicePixelRatio != 2)
        fittedDensities.append(2);
    for (const qreal fittedDensity : fittedDensities) {
        // With no valid shownSize, as the cursor and background pass, no fitted name can be
        // formed.
        if (!shownSize.isValid())
            break;
        // Example: 377x397 at 1.5 gives 565.5x595.5, rounded to 566x596, so the name tried is
        // play-normal.566x596.png; at 2 it is 754x794.
        const QSize pixels = (QSizeF(shownSize) * fittedDensity).toSize();
        const QString fitted = asset.left(dot) + u".%1x%2"_s.arg(pixels.width()).arg(pixels.height()) + asset.mid(dot);
        // The baked pixels are tried first; the file is read only when the build baked none and
        // the file exists.
        QImage picture = bakedPicture(fitted);
        if (picture.isNull() && QFile::exists(fitted))
            picture = QImage(fitted);
        if (!picture.isNull()) {
            // Tagged with the density it was made for, the picture draws at shownSize logical
            // pixels.
            picture.setDevicePixelRatio(fittedDensity);
            return picture;
        }
    }
    QString file = asset;
    qreal density = 1;
    // On a screen denser than 1, the @2x twin replaces the plain file when it exists, and is then
    // tagged density 2.
    if (devicePixelRatio > 1) {
        const QString twin = asset.left(dot) + u"@2x"_s + asset.mid(dot);
        if (QFile::exists(twin)) {
            file = twin;
            density = 2;
        }
    }
    // Example: 377x397 with the twin on a 1.5 screen gives 754x794; without it, 566x596. With no
    // shownSize there is no bound.
    const QSize decodedSize = shownSize.isValid() ? shownSize * std::max<qreal>(density, devicePixelRatio) : QSize();
    QImage picture = bakedPicture(file);
    // A picture larger than it is drawn is decoded smaller, which its baked
    // pixels are not.
    if (picture.isNull()
        || (decodedSize.isValid()
            && (picture.width() > decodedSize.width() || picture.height() > decodedSize.height()))) {
        // Both a missing baked picture and one over the bound fall back to reading the file, with
        // decodedSize passed to readPicture.
        QImageReader reader(file);
        picture = readPicture(reader, decodedSize);
    }
    picture.setDevicePixelRatio(density);
    return picture;
}

// With no shown size, the hand is taken at its own size, or from its @2x twin on a denser screen,
// tagged with that density.
QCursor handPointer(qreal devicePixelRatio)
{
    // Qt cannot read the Windows cursor file, so the hand comes from its PNG
    // twin; the hot spot is the one stored in hand.cur.
    return handCursor(QPixmap::fromImage(windowPicture(u":/assets/hand.png"_s, {}, devicePixelRatio)), QPoint(5, 0));
}

// A white, plain-text label, so captions show literally. With autoSize it fits its text from
// rect's top-left corner and drops rect's size; otherwise it keeps rect and centres the text.
QLabel* label(QWidget* parent, const QString& name, const QRect& rect, const QString& text, bool autoSize)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(rect);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(palette);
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

// A one-pixel white rule that lets the pointer through. Equal x values make it vertical and to.y -
// from.y tall; otherwise it is horizontal at from.y, so to.y is ignored. Example: (96,504) to
// (96,544) gives 1x40.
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
    f->setAttribute(Qt::WA_TransparentForMouseEvents);
    return f;
}

// When an asset is named, its picture is picked for rect's size at the parent's density; an empty
// asset leaves the image without one.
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
    // Taking the focus does not make a button the default; extractButton is the one made default
    // in setupUi.
    b->setAutoDefault(false);
    return b;
}

} // namespace

void setCaption(QLabel& label, const QString& text)
{
    label.setText(text);
    label.adjustSize();
}

QImage Form1Ui::picture(const QString& asset, QSize shownSize, qreal devicePixelRatio)
{
    return windowPicture(asset, shownSize, devicePixelRatio);
}

QImage Form1Ui::background(qreal devicePixelRatio)
{
    // Drawn unscaled: the window shows the picture's top-left part, which is as
    // much of it as the build bakes.
    return windowPicture(u":/assets/background.jpg"_s, {}, devicePixelRatio);
}

void Form1Ui::setupUi(QWidget* window, MediaPlayer& player, std::chrono::milliseconds startDelay)
{
    // Created first, the emblem lies at the back, and every later sibling paints over it.
    emblem
        = alphaImage(window, u"aicAlphaImage5"_s, {8, 88, 380, 400}, u":/assets/emblem.png"_s, 100, words::EmblemName);

    poster = new QLabel(window);
    poster->setObjectName(u"Image1"_s);
    poster->setGeometry(8, 88, 377, 397);
    poster->setScaledContents(true);
    poster->setAttribute(Qt::WA_TranslucentBackground);
    poster->setAccessibleName(words::PosterName);

    playIcon = alphaImage(
        window, u"aicAlphaImage1"_s, {8, 88, 377, 397}, u":/assets/play-normal.png"_s, 100, words::PlayIconName);
    authorLabel = label(window, u"Label1"_s, {504, 216, 63, 28}, words::AuthorCaption, true);
    QFont nameFont = authorLabel->font();
    nameFont.setFamilies({u"微软雅黑"_s, u"Microsoft YaHei"_s, u"Noto Sans CJK SC"_s, u"WenQuanYi Micro Hei"_s});
    nameFont.setPointSizeF(15.75);
    nameFont.setBold(true);
    authorLabel->setFont(nameFont);
    // Re-fits the label for its larger bold font, since label() had sized it for the default one.
    setCaption(*authorLabel, authorLabel->text());
    descriptionLabel = label(window, u"Label2"_s, {504, 264, 24, 12}, words::DescriptionCaption, true);
    litPlayIcon = alphaImage(
        window, u"aicAlphaImage2"_s, {8, 88, 377, 397}, u":/assets/play-hover.png"_s, 100, words::PlayIconName);
    litPlayIcon->hide();
    const QCursor hand = handPointer(window->devicePixelRatioF());
    playIcon->setCursor(hand);
    litPlayIcon->setCursor(hand);
    pageTopRule = line(window, u"Line1"_s, {416, 200}, {640, 200});
    pageBottomRule = line(window, u"Line2"_s, {416, 296}, {640, 296});
    dateLabel = label(window, u"Label3"_s, {504, 248, 24, 12}, words::DateCaption, true);
    siteLogo = alphaImage(
        window, u"aicAlphaImage3"_s, {408, 88, 240, 92}, u":/assets/site-logo.png"_s, 100, words::SiteLogoName);
    buttonPanel = alphaImage(window, u"aicAlphaImage4"_s, {408, 328, 238, 137}, u":/assets/button-panel.png"_s, 50, {});
    hiddenBand = alphaImage(window, u"aicAlphaImage6"_s, {-904, 288, 756, 64}, u":/assets/header-band.png"_s, 100, {});
    addressBand = alphaImage(window, u"aicAlphaImage7"_s, {8, 16, 649, 55}, u":/assets/header-band.png"_s, 50, {});
    statusBarRule = line(window, u"Line3"_s, {0, 504}, {672, 504});
    statusLeftDivider = line(window, u"Line4"_s, {96, 504}, {96, 544});
    statusRightDivider = line(window, u"Line5"_s, {576, 504}, {576, 544});
    statusPrompt = label(window, u"Label4"_s, {0, 520, 92, 12}, words::StatusPrompt, false);
    statusLine = label(window, u"Label5"_s, {112, 520, 460, 12}, words::CheckingVersion, true);
    statusLine->setAccessibleName(words::StatusLineName.arg(statusLine->text()));
    statusLine->setProperty(KeepInSight, true); // what a download's progress window must not hide
    makerLabel = label(window, u"Label6"_s, {576, 520, 92, 12}, words::MakerCaption, false);
    avatarFrame = new QLabel(window);
    avatarFrame->setObjectName(u"Image2"_s);
    avatarFrame->setGeometry(424, 216, 65, 65);
    avatarFrame->setFrameStyle(QFrame::Box | QFrame::Plain);
    avatarFrame->setLineWidth(1);
    QPalette framePalette = avatarFrame->palette();
    framePalette.setColor(QPalette::WindowText, Qt::white);
    avatarFrame->setPalette(framePalette);
    avatar = alphaImage(window, u"aicAlphaImage8"_s, {424, 216, 65, 65}, {}, 100, words::AvatarName);

    // Controls that are windows of their own lie over every drawn one.
    playerView = player.view();
    // The player may give no view, and the tab order below then skips it.
    if (playerView) {
        playerView->setParent(window);
        playerView->setObjectName(u"W1"_s);
        playerView->setGeometry(8, 88, 377, 441);
        playerView->setAccessibleName(words::PlayerName);
    }

    downloadButton = button(window, u"Command2"_s, {528, 336, 113, 41}, words::DownloadCaption);
    copyLinkButton = button(window, u"Command3"_s, {416, 376, 113, 41}, words::CopyLinkCaption);
    exitButton = button(window, u"Command4"_s, {528, 376, 113, 41}, words::ExitCaption);
    videoActionsButton = button(window, u"Command5"_s, {416, 336, 113, 41}, words::VideoActionsCaption);
    forumButton = button(window, u"Command6"_s, {416, 416, 225, 41}, words::ForumCaption);
    openPageButton = button(window, u"Command7"_s, {576, 27, 73, 33}, words::OpenPageCaption);
    extractButton = button(window, u"Command1"_s, {504, 27, 73, 33}, words::ExtractCaption);
    // The extract button and the address box start disabled; while it is disabled, AddressBox
    // keeps the placeholder and takes no paste or drop.
    extractButton->setEnabled(false);
    extractButton->setDefault(true);

    addressBox = new QLineEdit(words::AddressBoxPlaceholder, window);
    addressBox->setObjectName(u"Text1"_s);
    addressBox->setGeometry(16, 32, 473, 18);
    addressBox->setEnabled(false);
    // Without tracking, move events reach the box only while a mouse button is held, and
    // AddressBox's filter needs every move to clear the placeholder.
    addressBox->setMouseTracking(true);
    addressBox->setAccessibleName(words::AddressBoxName);

    // Tab order: the player first, the buttons, then 提取 and the address box;
    // the first control that can take the focus gets it.
    QWidget* tabOrder[] = {playerView,
                           downloadButton,
                           copyLinkButton,
                           exitButton,
                           videoActionsButton,
                           forumButton,
                           openPageButton,
                           extractButton,
                           addressBox};
    QWidget* previous = nullptr;
    // Each non-null control is linked to the previous one, so a missing playerView makes the chain
    // start at downloadButton.
    for (QWidget* w : tabOrder) {
        if (!w)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
    downloadButton->setFocus();

    playMenu = new QMenu(words::MenuCaption, window);
    playMenu->setObjectName(u"menu"_s);
    auto item = [this](const QString& name, const QString& caption) {
        // An empty caption makes a separator; each entry gets its object name, and the order of
        // the calls is the menu's order.
        QAction* a = caption.isEmpty() ? playMenu->addSeparator() : playMenu->addAction(caption);
        a->setObjectName(name);
        return a;
    };
    playAction = item(u"bf2"_s, words::MenuPlay);
    separatorAfterPlay = item(u"x2"_s, {});
    pauseAction = item(u"zt"_s, words::MenuPause);
    separatorAfterPause = item(u"x1"_s, {});
    stopAction = item(u"tz"_s, words::MenuStop);
    separatorAfterStop = item(u"x3"_s, {});
    volumeAction = item(u"yl"_s, words::MenuVolume);

    startTimer = new QTimer(window);
    startTimer->setObjectName(u"Timer1"_s);
    startTimer->setInterval(startDelay);
    // The timer is parented to the window and is not single-shot: once started here, it fires
    // every startDelay while it runs.
    startTimer->start();
}

} // namespace pellucor
