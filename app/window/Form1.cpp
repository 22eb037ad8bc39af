#include "window/Form1.h"

#include "downloadwindows/DownloadHandler.h"
#include "platform/AlphaImage.h"
#include "platform/Launcher.h"
#include "platform/MediaPlayer.h"
#include "platform/MessageBoxes.h"
#include "platform/ProgramExit.h"
#include "playback/PosterArea.h"
#include "words/Words.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

using namespace Qt::Literals::StringLiterals;

// The pictures are compiled into this static library; nothing references them
// by symbol, so register them explicitly.
static void initAssets()
{
    Q_INIT_RESOURCE(assets);
}

namespace pellucor {

namespace {

// Why no browser came up, for the status line.
QString launchFailureText(const LaunchFailure& why)
{
    switch (why.kind) {
    case LaunchFailure::NoOpener:
        return words::NoOpener;
    case LaunchFailure::NotStarted:
        return words::OpenerNotStarted.arg(why.opener);
    case LaunchFailure::OpenerFailed:
        break;
    }
    if (why.exitStatus < 0)
        return words::OpenerCrashed;
    // xdg-open's status when it knows no program for the address.
    if (why.exitStatus == 3)
        return words::NoBrowser;
    return words::OpenerFailed.arg(why.exitStatus);
}

} // namespace

Form1::Form1(const Services& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_extractor(*services.transport, services.settings.photoPagePrefix(), services.settings.pageLimits)
    , m_pictures(*services.transport,
                 services.avatarFolder.isEmpty() ? services.programFolder : services.avatarFolder,
                 services.dataFolder,
                 &AlphaImage::decode,
                 services.settings.pictureLimits)
{
    Q_ASSERT(services.transport && services.player && services.messageBoxes && services.launcher
             && services.programExit);
    initAssets();
    setObjectName(u"Form1"_s);
    setWindowTitle(words::WindowCaption);
    setWindowIcon(QIcon(u":/assets/pellucor.ico"_s));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(668, 546);
    setMouseTracking(true);
    QFont font = this->font();
    font.setPixelSize(12);
    setFont(font);

    m_background = Form1Ui::background(devicePixelRatioF());
    MediaPlayer& player = *services.player;
    m_ui.setupUi(this, player, services.startDelay);
    // A link dropped anywhere on the window, the address box included, replaces
    // the box's text: the box's own drop would insert it into what is there.
    setAcceptDrops(true);
    m_ui.addressBox->setAcceptDrops(false);

    Q_ASSERT(services.downloads);
    DownloadHandler& downloads = services.downloads(*this, services);
    MainWindow& window = *this;
    m_posterArea = std::make_unique<PosterArea>(*m_ui.poster, *m_ui.playIcon, *m_ui.litPlayIcon, player, m_pictures);
    m_playback = std::make_unique<PlaybackControl>(player, *m_posterArea, window);
    m_extract = std::make_unique<ExtractCommand>(m_extractor);
    m_startup = std::make_unique<Startup>(services.settings, services.programFolder, window, *services.transport);
    m_addressBox = std::make_unique<AddressBox>(*m_ui.addressBox);
    m_commands = std::make_unique<WindowCommands>(services.settings, *m_ui.addressBox, window, m_extractor, downloads);
    connectHandlers();

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

Form1::~Form1()
{
    // The subsystems go before the window does; its last events are not theirs.
    if (QWindow* handle = windowHandle())
        handle->removeEventFilter(this);
    // The player's view is ours while we live; the player itself is not.
    if (m_ui.playerView)
        m_ui.playerView->setParent(nullptr);
}

void Form1::connectHandlers()
{
    PlaybackControl* playback = m_playback.get();
    WindowCommands* commands = m_commands.get();
    connect(m_ui.extractButton, &QPushButton::clicked, this, [this] { m_extract->run(m_ui.addressBox->text()); });
    connect(m_ui.downloadButton, &QPushButton::clicked, commands, &WindowCommands::download);
    connect(m_ui.copyLinkButton, &QPushButton::clicked, commands, &WindowCommands::copyLink);
    connect(m_ui.exitButton, &QPushButton::clicked, commands, &WindowCommands::exit);
    connect(m_ui.videoActionsButton, &QPushButton::clicked, this, [this] {
        m_ui.playMenu->popup(mapToGlobal(PlaybackControl::menuPosition(m_ui.videoActionsButton->geometry())));
    });
    connect(m_ui.forumButton, &QPushButton::clicked, commands, &WindowCommands::visitForum);
    connect(m_ui.openPageButton, &QPushButton::clicked, commands, &WindowCommands::openPage);
    connect(m_ui.startTimer, &QTimer::timeout, this, [this] {
        if (m_startup->versionCheck())
            m_ui.startTimer->stop();
    });
    connect(m_startup.get(), &Startup::unlocked, this, &Form1::unlockExtraction);
    for (AlphaImage* icon : {m_ui.playIcon, m_ui.litPlayIcon}) {
        connect(icon, &AlphaImage::pointerOver, playback, &PlaybackControl::followPointer);
        connect(icon, &AlphaImage::pointerLeave, playback, &PlaybackControl::followPointer);
    }
    connect(m_ui.litPlayIcon, &AlphaImage::clicked, playback, &PlaybackControl::litIconClicked);
    connect(m_ui.playAction, &QAction::triggered, playback, &PlaybackControl::menuPlay);
    connect(m_ui.pauseAction, &QAction::triggered, playback, &PlaybackControl::menuPause);
    connect(m_ui.stopAction, &QAction::triggered, playback, &PlaybackControl::tzstop);
    connect(m_ui.volumeAction, &QAction::triggered, playback, &PlaybackControl::openVolumeWindow);
    // An extraction, step by step.
    ExtractCommand* extract = m_extract.get();
    connect(extract, &ExtractCommand::statusChanged, this, &Form1::setStatus);
    connect(extract, &ExtractCommand::extractEnabledChanged, m_ui.extractButton, &QPushButton::setEnabled);
    connect(extract, &ExtractCommand::started, playback, &PlaybackControl::extractionStarted);
    // The page that was cut is pushed to each that acts on it; none reads it
    // back from the extraction.
    connect(extract, &ExtractCommand::pageCut, playback, &PlaybackControl::pageShown);
    connect(extract, &ExtractCommand::pageCut, commands, &WindowCommands::pageShown);
    connect(extract, &ExtractCommand::pageCut, this, &Form1::showPage);
    connect(extract, &ExtractCommand::ended, playback, &PlaybackControl::extractionEnded);
    // The media framework and its decoders take tens of megabytes that a
    // window at rest has no use for: they start when the first page has been
    // shown, once the event loop turns, so that neither the window's start nor
    // that page waits for them, and they are ready before the user can point
    // at the play icon. (The pointer on the icon would load the video itself.)
    connect(extract, &ExtractCommand::ended, this, [this] {
        if (m_playerPrepareAsked)
            return;
        m_playerPrepareAsked = true;
        QTimer::singleShot(0, this, [this] { m_services.player->prepare(); });
    });
    connect(m_ui.addressBox, &QLineEdit::textChanged, playback, &PlaybackControl::addressChanged);
    // Nothing else would tell the user why no browser came up; but a failure
    // that comes after something newer was said would replace it with old news.
    connect(m_services.launcher, &Launcher::failed, this, [this](const QString&, const LaunchFailure& why) {
        if (m_statusWrites == m_statusWritesAtLaunch)
            setStatus(words::BrowserFailed.arg(launchFailureText(why)));
    });
    MediaPlayer* player = m_services.player;
    connect(player, &MediaPlayer::playStateChanged, playback, &PlaybackControl::playerStateChanged);
    connect(player, &MediaPlayer::failed, playback, &PlaybackControl::playerFailed);
}

void Form1::Form_Load()
{
    m_services.player->setVisible(false);
    m_startup->attachSkin();
    setWindowIcon(QIcon());
}

// --- What the subsystems ask of the window

void Form1::setStatus(const QString& text)
{
    ++m_statusWrites;
    setCaption(*m_ui.statusLine, text);
    // What a screen reader says of the status line: what it is, then what it says.
    m_ui.statusLine->setAccessibleName(words::StatusLineName.arg(text));
}

QMessageBox::StandardButton
Form1::ask(const QString& text, QMessageBox::Icon icon, QMessageBox::StandardButtons buttons)
{
    return m_services.messageBoxes->show(this, text, words::BoxTitle, icon, buttons);
}

void Form1::launch(const QString& address)
{
    m_statusWritesAtLaunch = m_statusWrites;
    m_services.launcher->launch(address);
}

void Form1::closeWindow()
{
    close();
}

void Form1::endProgram()
{
    m_services.programExit->endNow();
}

// --- The steps of an extraction that the window takes

void Form1::DownloadAvatar(const QString& address)
{
    const QString file = m_pictures.DownloadAvatar(address);
    // A file the control cannot show leaves the avatar it showed.
    if (!file.isEmpty()) [[maybe_unused]]
        const Result<> shown = m_ui.avatar->loadFile(file);
}

// The labels, the poster and the avatar of a page that was cut.
void Form1::showPage(const ExtractionOutcome& outcome)
{
    setCaption(*m_ui.dateLabel, outcome.labels.date);
    setCaption(*m_ui.authorLabel, outcome.labels.author);
    setCaption(*m_ui.descriptionLabel, outcome.labels.description);
    m_posterArea->showPoster(outcome.fields.poster);
    DownloadAvatar(outcome.fields.avatar);
}

void Form1::unlockExtraction()
{
    m_ui.extractButton->setEnabled(true);
    m_ui.addressBox->setEnabled(true);
    m_ui.extractButton->setDefault(true);
}

// --- Events

void Form1::closeEvent(QCloseEvent* event)
{
    event->setAccepted(m_commands->closeRequested());
}

void Form1::dragEnterEvent(QDragEnterEvent* event)
{
    if (m_addressBox->takesDrop(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void Form1::dropEvent(QDropEvent* event)
{
    m_addressBox->drop(*event->mimeData());
    event->acceptProposedAction();
}

void Form1::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.drawImage(QPoint(0, 0), m_background);
}

void Form1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The play icon follows the pointer wherever in the window it moves,
    // whichever control gets the move, and the pointer may rest on the icon
    // when the window appears.
    if (!m_followingPointer && windowHandle()) {
        windowHandle()->installEventFilter(this);
        m_followingPointer = true;
    }
    QTimer::singleShot(0, this, [this] { m_playback->followPointer(); });
}

void Form1::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Enter presses the focused button, or else the default button.
    if (auto* focused = qobject_cast<QPushButton*>(focusWidget()); focused && focused->isEnabled()) {
        focused->click();
    } else if (m_ui.extractButton->isDefault() && m_ui.extractButton->isEnabled()) {
        m_ui.extractButton->click();
    }
}

void Form1::mouseMoveEvent(QMouseEvent* event)
{
    if (!childAt(event->position().toPoint()))
        m_addressBox->pointerOverWindow();
    QWidget::mouseMoveEvent(event);
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle()) {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseMove || type == QEvent::Enter || type == QEvent::Leave)
            m_playback->followPointer();
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace pellucor
