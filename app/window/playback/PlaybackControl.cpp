#include "playback/PlaybackControl.h"

#include "extract/PageExtractor.h"
#include "net/HttpFetch.h"
#include "platform/MediaPlayer.h"
#include "playback/PosterArea.h"
#include "playback/VolumeWindow.h"
#include "shell/MainWindow.h"
#include "words/Words.h"

#include <QUrl>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

namespace {

constexpr int TwipsPerPixel = 15;

// Why the player cannot play the video, in the status line's words.
QString failureText(MediaPlayer::Failure why)
{
    switch (why) {
    case MediaPlayer::UnsupportedFormat:
        return words::UnsupportedFormat;
    case MediaPlayer::NetworkFailure:
        return words::NetworkFailure;
    case MediaPlayer::AccessDenied:
        return words::VideoAccessDenied;
    case MediaPlayer::Unreadable:
        return words::VideoUnreadable;
    case MediaPlayer::Stalled:
        return words::VideoStalled;
    case MediaPlayer::CannotPlay:
        break;
    }
    return words::VideoCannotPlay;
}

} // namespace

PlaybackControl::PlaybackControl(MediaPlayer& player, PosterArea& area, MainWindow& window, QObject* parent)
    : QObject(parent)
    , m_player(player)
    , m_area(area)
    , m_window(window)
{
}

void PlaybackControl::setState(State next)
{
    m_state = next;
    switch (next) {
    case State::Starting:
    case State::Playing:
    case State::PlayingOn:
        m_area.showPlayer();
        return;
    case State::Idle:
    case State::Interrupted:
    case State::Failed:
        m_area.show(PosterArea::Icon::Normal);
        return;
    case State::TellingNoVideo:
    case State::Stopping:
        return; // what shows stays until the state after it
    }
}

void PlaybackControl::followPointer()
{
    // Only the poster with nothing started follows the pointer: a started
    // video covers or holds the icon, and while the no-video box is open the
    // pointer is the box's.
    if (m_state != State::Idle && m_state != State::Failed)
        return;
    const bool over = m_area.isPointerOnIcon();
    switch (m_area.icon()) {
    case PosterArea::Icon::Normal:
        if (!over)
            return;
        m_area.show(PosterArea::Icon::Lit);
        break;
    case PosterArea::Icon::Lit:
    case PosterArea::Icon::Both:
        if (!over) {
            m_area.show(PosterArea::Icon::Normal);
            return;
        }
        break;
    }
    preloadVideo();
}

void PlaybackControl::preloadVideo()
{
    // Only what a click would start; the player ignores it while it has an
    // address, and an address it loads or tried already.
    if (!m_video.isEmpty() && isWebAddress(QUrl(m_video)))
        m_player.preload(m_video);
}

void PlaybackControl::litIconClicked()
{
    if (m_video.isEmpty()) {
        const State before = std::exchange(m_state, State::TellingNoVideo);
        m_window.inform(words::NoVideo);
        if (m_state == State::TellingNoVideo)
            m_state = before; // the box changed nothing that shows
        followPointer();
        return;
    }
    startVideo(m_video);
}

void PlaybackControl::startVideo(const QString& video)
{
    // The address comes from a web page, and the player opens whatever it is
    // given: local files, streams, other handlers. Only a web address goes on.
    if (!isWebAddress(QUrl(video))) {
        m_window.setStatus(words::PlaybackFailed.arg(words::VideoNotWeb));
        return;
    }
    setState(State::Starting);
    m_player.setUrl(video);
    if (m_state != State::Starting)
        return; // refused at once: the poster view and the reason are back already
    setState(State::Playing);
    m_window.setStatus(words::Playing);
}

QPoint PlaybackControl::menuPosition(const QRect& button)
{
    // Computed in twips, as single-precision sums, then back to pixels.
    const float x = float(button.x() * TwipsPerPixel) + 220.0f;
    const float y = float(button.y() * TwipsPerPixel) + float(button.height() * TwipsPerPixel);
    return {qRound(x / TwipsPerPixel), qRound(y / TwipsPerPixel)};
}

void PlaybackControl::menuPlay()
{
    if (m_video.isEmpty()) {
        m_window.inform(words::NoVideo);
        return;
    }
    // With no address, asking the player to play would play nothing; the play
    // icon takes no keyboard focus, so this is the keyboard's way to start.
    if (m_player.url().isEmpty()) {
        startVideo(m_video);
        return;
    }
    m_player.play();
    m_window.setStatus(words::Playing);
}

void PlaybackControl::menuPause()
{
    m_player.pause();
    m_window.setStatus(words::Paused);
}

void PlaybackControl::playerStateChanged(MediaPlayer::PlayState state)
{
    // After a failure the poster view is back and the status line says why; a
    // stop report that trails it must not turn that into a plain stop.
    if (state == MediaPlayer::Stopped && m_state != State::Failed)
        tzstop();
}

void PlaybackControl::playerFailed(MediaPlayer::Failure why)
{
    endPlayback(State::Failed, words::PlaybackFailed.arg(failureText(why)));
}

void PlaybackControl::tzstop()
{
    endPlayback(State::Idle, words::Stopped);
}

void PlaybackControl::letVideoGo(State next)
{
    setState(State::Stopping);
    m_player.setUrl(QString());
    setState(next);
}

void PlaybackControl::endPlayback(State next, const QString& status)
{
    // Clearing the address makes the player report that it stopped, which
    // lands here again; the outer call sets the same state, so let it.
    if (m_state == State::Stopping)
        return;
    // The poster view is back before the poster is fetched afresh: the user
    // may act while it comes, and acts on the poster view.
    letVideoGo(next);
    m_window.setStatus(status);
    m_area.showPosterAgain();
}

void PlaybackControl::openVolumeWindow()
{
    VolumeWindow volumeWindow(m_player, m_window);
    volumeWindow.exec();
}

void PlaybackControl::extractionStarted()
{
    // The normal icon comes back, and a lit one stays: the pointer is still on
    // it, and leaving it puts the normal icon alone back. The player lets its
    // video go, which it reports as a stop, or does not.
    const bool lit = m_area.icon() != PosterArea::Icon::Normal;
    if (m_state == State::Playing)
        setState(State::Interrupted);
    else if (m_state == State::PlayingOn)
        setState(State::Idle);
    m_area.show(lit ? PosterArea::Icon::Both : PosterArea::Icon::Normal);
    m_player.setUrl(QString());
}

void PlaybackControl::pageShown(const ExtractionOutcome& page)
{
    m_video = page.ownVideo();
    // Under the new page's labels, 下载视频 and 复制链接 act on the new page's
    // video; the one started while the page came would play on as if it were
    // that video. (A page that did not come leaves the video it belongs to.)
    // It goes as at the start of an extraction: no stop status, no poster of
    // its own, since the page brings its poster.
    if (!m_player.url().isEmpty())
        letVideoGo(State::Idle);
}

void PlaybackControl::extractionEnded()
{
    // The icon is free again; a video started meanwhile plays on.
    if (m_state == State::Playing)
        setState(State::PlayingOn);
    else if (m_state == State::Interrupted)
        setState(State::Idle);
}

void PlaybackControl::addressChanged()
{
    m_player.preload(QString());
}

} // namespace pellucor
