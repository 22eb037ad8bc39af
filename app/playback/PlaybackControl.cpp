#include "playback/PlaybackControl.h"

#include "extract/PageExtractor.h"
#include "net/HttpFetch.h"
#include "platform/MediaPlayer.h"
#include "playback/PosterArea.h"
#include "playback/VolumeWindow.h"
#include "shell/MainWindow.h"
#include "words/Words.h"

#include <QScopedValueRollback>
#include <QUrl>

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

void PlaybackControl::followPointer()
{
    // While the video started from the icon plays, the icon ignores the
    // pointer; while the no-video box is open, the pointer is the box's, and
    // the icon looks again once it has closed.
    if (m_playing || m_noVideoBoxOpen)
        return;
    const bool over = m_area.isPointerOnIcon();
    switch (m_area.state()) {
    case PosterArea::State::Poster:
        if (!over)
            return;
        m_area.setState(PosterArea::State::LitPoster);
        break;
    case PosterArea::State::LitPoster:
    case PosterArea::State::BothIcons:
        if (!over) {
            m_area.setState(PosterArea::State::Poster);
            return;
        }
        break;
    case PosterArea::State::Playing:
        return;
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
        {
            const QScopedValueRollback boxOpen(m_noVideoBoxOpen, true);
            m_window.inform(words::NoVideo);
        }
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
    // The player covers the poster area while the video runs.
    m_area.setState(PosterArea::State::Playing);
    m_playbackFailed = false;
    m_player.setUrl(video);
    if (m_playbackFailed)
        return; // refused at once: the poster view and the reason are back already
    m_playing = true;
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
    if (state == MediaPlayer::Stopped && !m_playbackFailed)
        tzstop();
}

void PlaybackControl::playerFailed(MediaPlayer::Failure why)
{
    m_playbackFailed = true;
    endPlayback(words::PlaybackFailed.arg(failureText(why)));
}

void PlaybackControl::tzstop()
{
    endPlayback(words::Stopped);
}

void PlaybackControl::endPlayback(const QString& status)
{
    // Clearing the address makes the player report that it stopped, which
    // lands here again; the outer call sets the same state, so let it.
    if (m_inStopHandling)
        return;
    {
        const QScopedValueRollback stopping(m_inStopHandling, true);
        m_player.setUrl(QString());
    }
    // The poster view is back before the poster is fetched afresh: the user
    // may act while it comes, and acts on the poster view.
    m_area.setState(PosterArea::State::Poster);
    m_playing = false;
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
    // it, and leaving it puts the normal icon alone back.
    const PosterArea::State now = m_area.state();
    const bool lit = now == PosterArea::State::LitPoster || now == PosterArea::State::BothIcons;
    m_area.setState(lit ? PosterArea::State::BothIcons : PosterArea::State::Poster);
    m_player.setUrl(QString());
}

void PlaybackControl::pageShown(const ExtractionOutcome& page)
{
    m_video = page.ownVideo();
    // Under the new page's labels, 下载视频 and 复制链接 act on the new page's
    // video; the one started while the page came would play on as if it were
    // that video. A page that did not come leaves the video it belongs to.
    if (m_player.url().isEmpty())
        return;
    {
        // As at the start of an extraction: no stop status, no poster of its
        // own (the page brings its poster).
        const QScopedValueRollback stopping(m_inStopHandling, true);
        m_player.setUrl(QString());
    }
    m_area.setState(PosterArea::State::Poster);
    m_playing = false;
}

void PlaybackControl::extractionEnded()
{
    m_playing = false;
}

void PlaybackControl::addressChanged()
{
    m_player.preload(QString());
}

} // namespace pellucor
