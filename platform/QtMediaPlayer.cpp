#include "platform/QtMediaPlayer.h"

#include "platform/PlayerControls.h"

#include <QAudioOutput>
#include <QDebug>
#include <QDir>
#include <QLoggingCategory>
#include <QMediaPlayer>
#include <QPalette>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>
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

// A call into Qt's player: what Qt says from inside it is looked at once it
// has returned, never passed on from inside.
class QtCall
{
public:
    explicit QtCall(int& depth)
        : m_depth(depth)
    {
        ++m_depth;
    }
    ~QtCall() { --m_depth; }
    Q_DISABLE_COPY_MOVE(QtCall)

private:
    int& m_depth;
};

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

    m_watchdog.setInterval(250);
    connect(&m_watchdog, &QTimer::timeout, this, &QtMediaPlayer::checkProgress);
}

QtMediaPlayer::~QtMediaPlayer()
{
    // Nobody is told about the stop that tearing down causes.
    m_watchdog.stop();
    if (m_player)
        m_player->disconnect(this);
    if (m_video)
        m_video->videoSink()->disconnect(this);
    releaseWarmUp();
    delete m_player;
    delete m_view;
}

void QtMediaPlayer::enter(Phase phase)
{
    m_phase = phase;
    if (phase == Phase::Loading)
        m_sinceProgress.start();
    if (phase == Phase::Loading || phase == Phase::Playing)
        m_watchdog.start();
    else
        m_watchdog.stop();
}

void QtMediaPlayer::prepare()
{
    if (m_player)
        return;
    startFramework();
    enter(Phase::Preparing);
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
    // by a player of its own, has it loaded now; the plugins stay loaded, the
    // player goes.
    if (m_warmUp || m_warmedUp)
        return;
    m_warmUp = new QMediaPlayer; // no child of ours: nobody looking for our player finds it
    const auto done = [this] { QTimer::singleShot(0, this, &QtMediaPlayer::releaseWarmUp); };
    connect(m_warmUp, &QMediaPlayer::mediaStatusChanged, this, [done](QMediaPlayer::MediaStatus status) {
        if (status != QMediaPlayer::LoadingMedia && status != QMediaPlayer::NoMedia)
            done();
    });
    connect(m_warmUp, &QMediaPlayer::errorOccurred, this, done);
    m_warmUp->setSource(QUrl(u"qrc:/player/warm-up.mp4"_s));
    m_warmUp->pause();
}

void QtMediaPlayer::releaseWarmUp()
{
    if (!m_warmUp)
        return;
    QMediaPlayer* clip = m_warmUp;
    m_warmUp = nullptr;
    clip->disconnect(this);
    // Deleted while its pipeline still loads, a player can take Qt down with
    // it: stopped and emptied first, its pipeline's threads have ended.
    clip->stop();
    clip->setSource(QUrl());
    delete clip;
    m_warmedUp = true;
    if (m_phase == Phase::Preparing)
        enter(Phase::Idle);
}

void QtMediaPlayer::startFramework()
{
    // The first multimedia object starts Qt Multimedia and GStreamer: tens of
    // milliseconds, far more on a machine's first run. The window opens
    // without it and asks for it once it has been shown.
    m_player = new QMediaPlayer(this);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &QtMediaPlayer::onPlaybackStateChanged);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &QtMediaPlayer::onMediaStatusChanged);
    connect(m_player, &QMediaPlayer::errorOccurred, this, &QtMediaPlayer::onError);
    connect(m_player, &QMediaPlayer::positionChanged, this, &QtMediaPlayer::onPosition);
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
        connect(m_video->videoSink(), &QVideoSink::videoFrameChanged, this, &QtMediaPlayer::onFrame);
    }
    return m_player;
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
    if (m_insideQt) {
        // Only a receiver of Qt's own signals gets here; the loop below loads the newest address.
        m_urlPending = true;
        return;
    }
    do {
        m_urlPending = false;
        m_failure.reset();
        m_retried = false;
        m_reloadDue = false;
        if (m_url.isEmpty()) {
            unload();
            enter(m_warmUp ? Phase::Preparing : Phase::Idle);
        } else {
            start(!(m_phase == Phase::LoadedAhead && m_ahead == m_url));
        }
    } while (m_urlPending);
    if (m_failure)
        fail(*std::exchange(m_failure, std::nullopt));
    else
        reportState();
}

void QtMediaPlayer::start(bool fresh)
{
    m_ahead.clear();
    // Started where it waited, the pipeline may be sought where it stands,
    // and a seek asks the server for a range.
    m_rangeAsked = !fresh;
    backend();
    // What Qt says from inside the calls below is about this address.
    enter(Phase::Loading);
    {
        const QtCall call(m_insideQt);
        if (fresh) {
            const QUrl source = toMediaUrl(m_url);
            // Qt ignores the address it already holds, however far it got
            // with it: loading it again starts from nothing.
            if (m_player->source() == source)
                m_player->setSource(QUrl());
            m_player->setSource(source);
        }
        m_player->play();
    }
    // Qt takes some addresses without starting anything and without an error.
    if (!m_failure && !m_reloadDue && m_player->playbackState() == QMediaPlayer::StoppedState)
        m_failure = failureOf(QMediaPlayer::ResourceError);
}

void QtMediaPlayer::unload()
{
    m_ahead.clear();
    m_rangeAsked = false;
    m_reloadDue = false;
    if (!m_player)
        return;
    const QtCall call(m_insideQt);
    m_player->stop();
    m_player->setSource(QUrl());
}

void QtMediaPlayer::preload(const QString& url)
{
    if (!m_url.isEmpty() || url == m_ahead)
        return;
    if (url.isEmpty()) {
        unload();
        enter(m_warmUp ? Phase::Preparing : Phase::Idle);
        return;
    }
    m_ahead = url;
    enter(Phase::LoadingAhead);
    // Setting the address blocks for a while: the caller's own changes get
    // drawn first.
    QTimer::singleShot(0, this, &QtMediaPlayer::loadAhead);
}

void QtMediaPlayer::loadAhead()
{
    // An address set meanwhile, or another one to load, has taken its place.
    if (m_phase != Phase::LoadingAhead)
        return;
    const QUrl source = toMediaUrl(m_ahead);
    if (backend()->source() == source)
        return; // under way already
    const QtCall call(m_insideQt);
    m_player->setSource(source);
    if (m_phase == Phase::LoadingAhead)
        m_player->pause();
}

void QtMediaPlayer::onMediaStatusChanged(QMediaPlayer::MediaStatus status)
{
    // Qt calls a paused address buffered before its pipeline has prerolled;
    // with a picture to show, only the first frame says it is loaded.
    const bool loaded = status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia;
    if (m_phase == Phase::LoadingAhead && !m_video && loaded && m_player->playbackState() == QMediaPlayer::PausedState)
        enter(Phase::LoadedAhead);
}

void QtMediaPlayer::onPlaybackStateChanged()
{
    onMediaStatusChanged(m_player->mediaStatus());
    if (!m_insideQt && !m_reloadDue && !m_url.isEmpty() && m_phase != Phase::Failed)
        reportState();
}

void QtMediaPlayer::onError(QMediaPlayer::Error error, const QString& text)
{
    qCInfo(lcPlayer).noquote() << "error" << error << "in phase" << m_phase << "playing"
                               << (m_url.isEmpty() ? m_ahead : m_url) << ":" << text;
    switch (m_phase) {
    case Phase::LoadingAhead:
    case Phase::LoadedAhead:
        // Kept quiet: the address is not asked for ahead again, and setting it
        // loads it afresh and meets the failure there.
        enter(Phase::Idle);
        return;
    case Phase::Loading:
    case Phase::Playing:
        break;
    case Phase::Idle:
    case Phase::Preparing:
    case Phase::Failed:
        return; // one failure brings a train of errors; the first says it
    }
    if (m_reloadDue)
        return; // the train of the failure that a fresh load is due to replace
    if (m_rangeAsked) {
        // Most likely the server ignored the range and sent the whole file.
        // A load from the start asks for none; it meets any other failure
        // afresh and says it then. Qt is left to finish the call it is in.
        m_rangeAsked = false;
        m_reloadDue = true;
        enter(Phase::Loading);
        QTimer::singleShot(0, this, &QtMediaPlayer::reloadFromTheStart);
        return;
    }
    if (m_insideQt) {
        // Stopping inside Qt's own call could undo the load; the caller fails after it.
        if (!m_failure)
            m_failure = failureOf(error);
        return;
    }
    fail(failureOf(error));
}

void QtMediaPlayer::onFrame(const QVideoFrame& frame)
{
    if (!frame.isValid())
        return;
    if (m_phase == Phase::LoadingAhead && m_player->playbackState() == QMediaPlayer::PausedState)
        enter(Phase::LoadedAhead);
    progressed();
}

void QtMediaPlayer::onPosition(qint64 position)
{
    if (position == std::exchange(m_position, position) || position <= 0)
        return;
    progressed();
}

void QtMediaPlayer::progressed()
{
    if (m_phase != Phase::Loading && m_phase != Phase::Playing)
        return;
    m_sinceProgress.start();
    if (m_phase == Phase::Loading)
        enter(Phase::Playing);
}

void QtMediaPlayer::checkProgress()
{
    // Paused, at the end or stopped from the bar, nothing is due.
    if (m_insideQt || m_reloadDue || m_player->playbackState() != QMediaPlayer::PlayingState
        || m_player->mediaStatus() == QMediaPlayer::EndOfMedia) {
        m_sinceProgress.start();
        return;
    }
    if (m_sinceProgress.elapsed() < StallLimit)
        return;
    qCInfo(lcPlayer).noquote() << "no progress for" << m_sinceProgress.elapsed() << "ms in phase" << m_phase << "at"
                               << m_player->position() << "of" << m_url << "status" << m_player->mediaStatus();
    if (m_retried) {
        fail(Stalled);
        return;
    }
    // The media framework can stall on a load that started under load, or
    // while it rebuilt its plugin registry; a second load has always come.
    m_retried = true;
    const qint64 at = m_player->position();
    m_rangeAsked = at > 0;
    enter(Phase::Loading);
    {
        const QtCall call(m_insideQt);
        m_player->stop();
        m_player->setSource(QUrl());
        m_player->setSource(toMediaUrl(m_url));
        if (at > 0)
            m_player->setPosition(at);
        m_player->play();
    }
    afterQtCall();
}

void QtMediaPlayer::play()
{
    if (m_url.isEmpty() || !m_player)
        return;
    if (m_phase == Phase::Failed) {
        // Another try at a failed address loads it afresh; it may fail again,
        // and says so again.
        m_retried = false;
        start(true);
        afterQtCall();
        return;
    }
    if (m_player->playbackState() == QMediaPlayer::StoppedState) {
        // Again from the start, after the end or the bar's stop: frames are
        // due again, and getting back to the start is a seek.
        m_retried = false;
        m_rangeAsked = true;
        enter(Phase::Loading);
    }
    {
        const QtCall call(m_insideQt);
        m_player->play();
    }
    afterQtCall();
}

void QtMediaPlayer::pause()
{
    if (m_url.isEmpty() || !m_player || m_phase == Phase::Failed)
        return;
    {
        const QtCall call(m_insideQt);
        m_player->pause();
    }
    afterQtCall();
}

void QtMediaPlayer::stopFromControls()
{
    // Keeps the address, as the end of the clip does: play starts it again.
    if (!m_player)
        return;
    {
        const QtCall call(m_insideQt);
        m_player->stop();
    }
    if (!m_url.isEmpty())
        afterQtCall();
}

void QtMediaPlayer::reloadFromTheStart()
{
    if (!m_reloadDue)
        return; // another address, or none, was set meanwhile
    if (!m_player->source().isEmpty()) {
        // The failed load is let go first, and what it said up to then is
        // heard out before the fresh load starts: Qt does not say which of
        // the two an error is about.
        qCInfo(lcPlayer).noquote() << "loading" << m_url << "afresh from the start";
        {
            const QtCall call(m_insideQt);
            m_player->stop();
            m_player->setSource(QUrl());
        }
        QTimer::singleShot(0, this, &QtMediaPlayer::reloadFromTheStart);
        return;
    }
    m_reloadDue = false;
    enter(Phase::Loading);
    {
        const QtCall call(m_insideQt);
        m_player->setSource(toMediaUrl(m_url));
        m_player->play();
    }
    afterQtCall();
}

void QtMediaPlayer::afterQtCall()
{
    if (m_failure)
        fail(*std::exchange(m_failure, std::nullopt));
    else if (m_phase != Phase::Failed)
        reportState();
}

void QtMediaPlayer::setVolume(int volume)
{
    m_volume = std::clamp(volume, 0, 100);
    if (m_audio)
        m_audio->setVolume(float(m_volume) / 100.0f);
}

void QtMediaPlayer::setControlToolTips(const QString& play, const QString& pause, const QString& stop)
{
    if (m_controls)
        m_controls->setToolTips(play, pause, stop);
}

void QtMediaPlayer::fail(Failure why)
{
    m_rangeAsked = false;
    m_reloadDue = false;
    enter(Phase::Failed);
    {
        // Some failures leave Qt in PlayingState with nothing to show. The stop
        // is part of the failure, not a report of its own.
        const QtCall call(m_insideQt);
        m_player->stop();
    }
    reportFailure(why);
}

void QtMediaPlayer::reportFailure(Failure why)
{
    m_reported = Stopped;
    if (m_controls)
        m_controls->setState(Stopped);
    emit failed(why);
}

void QtMediaPlayer::reportState()
{
    if (m_reloadDue)
        return; // what the failed load said is not news; the fresh load speaks for itself
    const PlayState state = m_player ? toPlayState(m_player->playbackState()) : Stopped;
    if (m_controls)
        m_controls->setState(state);
    if (state == m_reported)
        return;
    m_reported = state;
    emit playStateChanged(state);
}

} // namespace pellucor
