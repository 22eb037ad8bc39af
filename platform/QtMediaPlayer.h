#pragma once

#include "platform/MediaPlayer.h"

#include <QPointer>

#include <optional>

class QAudioOutput;
class QMediaPlayer;
class QVideoWidget;

namespace pellucor {

class PlayerControls;

// The embedded player on Qt Multimedia: the video above its own transport bar.
// Errors never reach the user as dialogs; they are logged, end playback and are
// reported through failed().
//
// State reports describe the address as a whole: switching from one address
// to another reports no Stopped in between, and none of the reports is sent
// from inside Qt's own calls, so a receiver may call back into the player.
class QtMediaPlayer : public MediaPlayer
{
    Q_OBJECT
public:
    explicit QtMediaPlayer(QObject* parent = nullptr);
    ~QtMediaPlayer() override;

    // Created with the player and deleted with it, unless a window that took
    // it as a child deletes it first.
    QWidget* view() override { return m_view; }
    // What its own play, pause and stop buttons say when pointed at.
    void setControlToolTips(const QString& play, const QString& pause, const QString& stop);

    // Starts the media framework now, and makes the sound output and the video
    // widget and loads the video decoders when the event loop next turns, so
    // that input between the two is handled.
    void prepare() override;
    // Whether all that prepare() does is done, the decoders loaded or found
    // missing.
    bool isPrepared() const { return m_prepared; }
    // Sets the address on Qt's player once the event loop turns, and pauses it
    // there: the pipeline reads what it needs for the first frame and waits.
    void preload(const QString& url) override;

    void setVisible(bool visible) override;
    bool isVisible() const override;
    void setUrl(const QString& url) override;
    QString url() const override { return m_url; }
    void play() override;
    void pause() override;
    int volume() const override { return m_volume; }
    void setVolume(int volume) override;

private:
    void loadUrl();
    void loadAhead();
    void stopFromControls();
    void onPlaybackStateChanged();
    void onError(int error, const QString& text);
    void reportFailure();
    void reportState();

    void startFramework();
    void loadDecoders();
    QMediaPlayer* backend();

    QMediaPlayer* m_player = nullptr; // made by prepare() or the first address
    QPointer<QMediaPlayer> m_warmUp; // prepare()'s, until it has loaded the decoders
    bool m_prepared = false;
    QAudioOutput* m_audio = nullptr;
    QPointer<QVideoWidget> m_video;
    QPointer<QWidget> m_view;
    QPointer<PlayerControls> m_controls;
    QString m_url;
    int m_volume = 50;
    PlayState m_reported = Stopped;
    bool m_loading = false;
    bool m_urlPending = false;
    std::optional<Failure> m_failure; // why the current address failed, until that is reported
    bool m_failureReported = false;
    QString m_preloaded; // loaded ahead, or to be, and not yet started
    bool m_preloadPending = false; // to be loaded when the event loop turns
    bool m_preloadFailed = false;
};

} // namespace pellucor
