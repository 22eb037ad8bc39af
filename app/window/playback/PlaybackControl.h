#pragma once

#include "platform/MediaPlayer.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

namespace pellucor {

class MainWindow;
class PosterArea;
struct ExtractionOutcome;

// Ties the play icon, the popup menu's commands and the player together: the
// icon starts the extracted video, the menu plays, pauses, stops and opens the
// volume window, and when the player stops or fails the poster comes back.
// The window connects the icons, the menu, the player and the extraction
// straight to its slots.
class PlaybackControl : public QObject
{
    Q_OBJECT
public:
    // Where playback stands, as the window sees it; playing and pausing inside
    // the player are the player's. The poster area shows what the state says.
    enum class State {
        // Nothing started is in the player: the poster shows, and the play
        // icon follows the pointer.
        Idle,
        // The no-video box is open over the lit icon: the pointer is the box's,
        // and the icon looks where it is once the box has closed.
        TellingNoVideo,
        // The player is being handed the video; a failure it reports before
        // it has taken it ends the start there.
        Starting,
        // The video started from the icon or the menu is in the player,
        // playing or paused: its view covers the poster, and the icon ignores
        // the pointer.
        Playing,
        // An extraction began while the video was in the player, and the player
        // let it go without a word: the poster shows, but the icon stays as it
        // is until the extraction ends.
        Interrupted,
        // The video started while an extraction waited for a page that did not
        // come plays on after it, under that page: its view still covers the
        // poster, but the extraction is over.
        PlayingOn,
        // The player is being told to let its video go: the stop it reports
        // meanwhile is this one, not news.
        Stopping,
        // The player could not play the video: the poster shows, the status
        // line says why, and a stop the player reports after it changes
        // nothing, until a video is started again.
        Failed,
    };

    // The video is the one the last page shown named, and the poster that
    // comes back is that page's, loaded afresh.
    PlaybackControl(MediaPlayer& player, PosterArea& area, MainWindow& window, QObject* parent = nullptr);

    // While the video started from the icon plays, and while an extraction
    // that began then runs: the icon ignores the pointer.
    bool isPlaying() const { return m_state == State::Playing || m_state == State::Interrupted; }

    // Where the popup menu opens for a button at `button` (window pixels): under
    // the button, 220 twips right of its left edge.
    static QPoint menuPosition(const QRect& button);

public slots:
    // The pointer on the icon lights it and has the player load the video
    // ahead, paused and unseen, so that a click only has to start it; off the
    // icon, the normal one comes back. Which icon shows follows where the
    // pointer is, looked up on every pointer move, enter and leave in the
    // window and when the window shows, since those events alone do not pair
    // up (a widget shown under a resting pointer gets no enter, so no leave).
    void followPointer();
    void litIconClicked(); // starts the video
    void menuPlay(); // 播放: resumes, or starts the video as the icon does
    void menuPause(); // 暂停
    void tzstop(); // stop handling: 停止, or the player stopped by itself
    void openVolumeWindow(); // 音量
    void playerStateChanged(pellucor::MediaPlayer::PlayState state);
    void playerFailed(pellucor::MediaPlayer::Failure why);

    // An extraction shows the poster with the play icon and lets the player's
    // video go before it fetches; when it ends, the icon may start the new video.
    void extractionStarted();
    // The extraction's page is shown, and its video is the one to play: a
    // video started while the page was fetched is the previous page's, and stops.
    void pageShown(const pellucor::ExtractionOutcome& page);
    void extractionEnded();
    // Another address in the box: what was loaded ahead is no longer wanted.
    void addressChanged();

private:
    void preloadVideo();
    void startVideo(const QString& video);
    // Clears the player's address, and ends in `next`.
    void letVideoGo(State next);
    void endPlayback(State next, const QString& status);
    void setState(State next);

    MediaPlayer& m_player;
    PosterArea& m_area;
    MainWindow& m_window;
    QString m_video; // the shown page's own; empty when it named none
    State m_state = State::Idle;
};

} // namespace pellucor
