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
    // The video is the one the last page shown named, and the poster that
    // comes back is that page's, loaded afresh.
    PlaybackControl(MediaPlayer& player, PosterArea& area, MainWindow& window, QObject* parent = nullptr);

    // While the video started from the icon plays: the icon then ignores the pointer.
    bool isPlaying() const { return m_playing; }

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
    void endPlayback(const QString& status);

    MediaPlayer& m_player;
    PosterArea& m_area;
    MainWindow& m_window;
    QString m_video; // the shown page's own; empty when it named none
    bool m_playing = false;
    bool m_inStopHandling = false;
    bool m_playbackFailed = false; // since the video was last started from the icon
    bool m_noVideoBoxOpen = false;
};

} // namespace pellucor
