#include "platform/QtMediaPlayer.h"

#include "platform/PlayerControls.h"

#include <QAudioOutput>
#include <QDebug>
#include <QDir>
#include <QLoggingCategory>
#include <QMediaPlayer>
#include <QPalette>
#include <QScopedValueRollback>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoWidget>

#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

namespace {

// The window says in its own words why a video cannot be played; the media
// framework's own reason is for whoever turns this on
// (QT_LOGGING_RULES="pellucor.player.info=true").
Q_LOGGING_CATEGORY(lcPlayer, "pellucor.player", QtWarningMsg)

MediaPlayer::PlayState toPlayState(QMediaPlayer::PlaybackState state)
{
    switch (state) {
    case QMediaPlayer::StoppedState:
        return MediaPlayer::Stopped;
    case QMediaPlayer::PausedState:
        return MediaPlayer::Paused;
    case QMediaPlayer::PlayingState:
        return MediaPlayer::Playing;
    }
    return MediaPlayer::Undefined;
}

MediaPlayer::Failure failureOf(QMediaPlayer::Error error)
{
    switch (error) {
    case QMediaPlayer::FormatError:
        return MediaPlayer::UnsupportedFormat;
    case QMediaPlayer::NetworkError:
        return MediaPlayer::NetworkFailure;
    case QMediaPlayer::AccessDeniedError:
        return MediaPlayer::AccessDenied;
    case QMediaPlayer::ResourceError:
        return MediaPlayer::Unreadable;
    case QMediaPlayer::NoError:
        break;
    }
    return MediaPlayer::CannotPlay;
}

// Addresses come from web pages and from users; a bare path means a local file.
QUrl toMediaUrl(const QString& address)
{
    const QUrl url(address, QUrl::TolerantMode);
    if (url.isRelative() || QDir::isAbsolutePath(address))
        return QUrl::fromLocalFile(address);
    return url;
}

} // namespace

QtMediaPlayer::QtMediaPlayer(QObject* parent)
    : MediaPlayer(parent)
    , m_view(new QWidget)
{
    // The view is a window of its own over the poster area: it hides whatever
    // lies behind it, its controls bar included.
    m_view->setObjectName(u"playerView"_s);
    m_view->setAutoFillBackground(true);
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Window, QColor(0xec, 0xec, 0xec));
    palette.setColor(QPalette::WindowText, QColor(0x20, 0x20, 0x20));
    m_view->setPalette(palette);

    m_controls = new PlayerControls(m_view);
    auto* layout = new QVBoxLayout(m_view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch(1); // where the video goes once there is one
    layout->addWidget(m_controls);

    connect(m_controls, &PlayerControls::play, this, &QtMediaPlayer::play);
    connect(m_controls, &PlayerControls::pause, this, &QtMediaPlayer::pause);
    connect(m_controls, &PlayerControls::stop, this, &QtMediaPlayer::stopFromControls);
    m_controls->setSeekable(false);
}

void QtMediaPlayer::prepare()
{
    if (m_player)
        return;
    startFramework();
    QTimer::singleShot(0, this, [this] {
        backend();
        loadDecoders();
    });
}

void QtMediaPlayer::loadDecoders()
{
    // The media framework loads a decoder's plugin when a video first needs
    // it, which holds up the first video by a tenth of a second or more. A clip
    // of one frame in the same codecs, taken to that frame unseen and unheard
    // by a player of its own, has it loaded now; the plugins stay loaded.
    m_warmUp = new QMediaPlayer; // no child of ours: nobody looking for our player finds it
    const auto done = [this, clip = m_warmUp.data()] {
        clip->deleteLater();
        m_prepared = true;
    };
    connect(m_warmUp, &QMediaPlayer::mediaStatusChanged, m_warmUp, [done](QMediaPlayer::MediaStatus status) {
        if (status != QMediaPlayer::LoadingMedia && status != QMediaPlayer::NoMedia)
            done();
    });
    connect(m_warmUp, &QMediaPlayer::errorOccurred, m_warmUp, done);
    m_warmUp->setSource(QUrl(u"qrc:/player/warm-up.mp4"_s));
    m_warmUp->pause();
}

void QtMediaPlayer::startFramework()
{
    // The first multimedia object starts Qt Multimedia and GStreamer: tens of
    // milliseconds, far more on a machine's first run. The window opens
    // without it and asks for it once it has been shown.
    m_player = new QMediaPlayer(this);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &QtMediaPlayer::onPlaybackStateChanged);
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString& text) {
        onError(int(error), text);
    });
    if (m_controls) {
        connect(m_player, &QMediaPlayer::durationChanged, m_controls, &PlayerControls::setDuration);
        connect(m_player, &QMediaPlayer::positionChanged, m_controls, &PlayerControls::setPosition);
        connect(m_player, &QMediaPlayer::seekableChanged, m_controls, &PlayerControls::setSeekable);
        connect(m_controls, &PlayerControls::seek, m_player, &QMediaPlayer::setPosition);
    }
}

QMediaPlayer* QtMediaPlayer::backend()
{
    if (!m_player)
        startFramework();
    if (m_audio)
        return m_player;
    m_audio = new QAudioOutput(this);
    m_audio->setVolume(float(m_volume) / 100.0f);
    m_player->setAudioOutput(m_audio);
    if (m_view) {
        auto* layout = static_cast<QVBoxLayout*>(m_view->layout());
        delete layout->takeAt(0); // the stretch
        m_video = new QVideoWidget(m_view);
        m_video->setAspectRatioMode(Qt::KeepAspectRatio);
        layout->insertWidget(0, m_video, 1);
        m_player->setVideoOutput(m_video.data());
    }
    return m_player;
}

QtMediaPlayer::~QtMediaPlayer()
{
    // Nobody is told about the stop that tearing down causes.
    if (m_player)
        m_player->disconnect(this);
    delete m_warmUp;
    delete m_player;
    delete m_view;
}

void QtMediaPlayer::setVisible(bool visible)
{
    if (m_view)
        m_view->setVisible(visible);
}

bool QtMediaPlayer::isVisible() const
{
    // Whether the view is meant to be seen, even while its window is hidden: a
    // view nobody hid shows with its window, as Qt's layouts treat it.
    return m_view && !(m_view->isHidden() && m_view->testAttribute(Qt::WA_WState_ExplicitShowHide));
}

void QtMediaPlayer::setUrl(const QString& url)
{
    m_url = url;
    if (m_loading) {
        // Only a receiver of Qt's own signals gets here; the loop below loads the newest address.
        m_urlPending = true;
        return;
    }
    {
        const QScopedValueRollback loading(m_loading, true);
        do {
            m_urlPending = false;
            m_failure.reset();
            m_failureReported = false;
            loadUrl();
        } while (m_urlPending);
        // Qt takes some addresses without starting anything and without an error.
        if (!m_url.isEmpty() && !m_failure && m_player->playbackState() == QMediaPlayer::StoppedState)
            m_failure = failureOf(QMediaPlayer::ResourceError);
        if (m_failure && m_player)
            m_player->stop();
    }
    if (m_failure)
        reportFailure();
    else
        reportState();
}

void QtMediaPlayer::preload(const QString& url)
{
    if (!m_url.isEmpty() || url == m_preloaded)
        return;
    m_preloaded = url;
    m_preloadFailed = false;
    m_preloadPending = !url.isEmpty();
    if (m_preloadPending) {
        // Setting the address blocks for a while: the caller's own changes get
        // drawn first.
        QTimer::singleShot(0, this, &QtMediaPlayer::loadAhead);
        return;
    }
    if (m_player) {
        const QScopedValueRollback loading(m_loading, true);
        m_player->stop();
        m_player->setSource(QUrl());
    }
}

void QtMediaPlayer::loadAhead()
{
    // An address set meanwhile, or another one to load, has taken its place.
    if (!m_preloadPending || !m_url.isEmpty())
        return;
    m_preloadPending = false;
    const QScopedValueRollback loading(m_loading, true); // Qt's reports are not ours to pass on
    backend()->setSource(toMediaUrl(m_preloaded));
    m_player->pause();
}

void QtMediaPlayer::loadUrl()
{
    // What was loaded ahead is used once, and only when nothing went wrong:
    // a failed load starts again from the address.
    const bool loaded = !m_url.isEmpty() && m_url == m_preloaded && !m_preloadPending && !m_preloadFailed;
    const bool reset = m_preloadFailed;
    m_preloaded.clear();
    m_preloadPending = false;
    m_preloadFailed = false;
    if (m_url.isEmpty()) {
        if (m_player) {
            m_player->stop();
            m_player->setSource(QUrl());
        }
        return;
    }
    if (!loaded) {
        if (reset)
            m_player->setSource(QUrl()); // Qt ignores the address it already holds
        backend()->setSource(toMediaUrl(m_url));
    }
    m_player->play();
}

void QtMediaPlayer::play()
{
    if (m_url.isEmpty() || !m_player)
        return;
    // Another try at a failed address may fail again, and says so again.
    m_failureReported = false;
    m_player->play();
}

void QtMediaPlayer::pause()
{
    if (!m_url.isEmpty() && m_player)
        m_player->pause();
}

void QtMediaPlayer::setVolume(int volume)
{
    m_volume = std::clamp(volume, 0, 100);
    if (m_audio)
        m_audio->setVolume(float(m_volume) / 100.0f);
}

void QtMediaPlayer::stopFromControls()
{
    // Keeps the address, as the end of the clip does: play starts it again.
    if (m_player)
        m_player->stop();
}

void QtMediaPlayer::onPlaybackStateChanged()
{
    if (!m_loading && !m_url.isEmpty())
        reportState();
}

void QtMediaPlayer::onError(int error, const QString& text)
{
    qCInfo(lcPlayer).noquote() << "error" << error << "playing" << (m_url.isEmpty() ? m_preloaded : m_url) << ":"
                               << text;
    if (m_url.isEmpty() && !m_preloaded.isEmpty()) {
        m_preloadFailed = true; // for setUrl to find out again
        return;
    }
    // One failure brings a train of errors; the first says it, and the address
    // is done for until it is set or played again.
    if (m_url.isEmpty() || m_failureReported || m_failure)
        return;
    m_failure = failureOf(QMediaPlayer::Error(error));
    if (m_loading)
        return; // stopping inside Qt's own call could undo the load; setUrl stops after it
    {
        // Some failures leave Qt in PlayingState with nothing to show. The stop
        // is part of the failure, not a report of its own.
        const QScopedValueRollback loading(m_loading, true);
        m_player->stop();
    }
    reportFailure();
}

void QtMediaPlayer::setControlToolTips(const QString& play, const QString& pause, const QString& stop)
{
    if (m_controls)
        m_controls->setToolTips(play, pause, stop);
}

void QtMediaPlayer::reportFailure()
{
    const Failure why = m_failure.value_or(CannotPlay);
    m_failure.reset();
    m_failureReported = true;
    m_reported = Stopped;
    if (m_controls)
        m_controls->setState(Stopped);
    emit failed(why);
}

void QtMediaPlayer::reportState()
{
    const PlayState state = m_player ? toPlayState(m_player->playbackState()) : Stopped;
    if (m_controls)
        m_controls->setState(state);
    if (state == m_reported)
        return;
    m_reported = state;
    emit playStateChanged(state);
}

} // namespace pellucor
