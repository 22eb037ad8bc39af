#pragma once

#include "platform/MediaPlayer.h"

#include <QElapsedTimer>
#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>

#include <optional>

class QAudioOutput;
class QVideoFrame;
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
//
// Where the player is, as one phase:
//
// | From                      | Event                                   | To           |
// |---------------------------|-----------------------------------------|--------------|
// | Idle                      | prepare()                               | Preparing    |
// | Preparing                 | the warm-up clip loaded (or failed)     | Idle         |
// | Idle, Preparing, ahead    | preload(url), url not tried ahead yet   | LoadingAhead |
// | LoadingAhead              | the first frame shown, paused           | LoadedAhead  |
// | LoadingAhead, LoadedAhead | Qt's error (kept quiet for setUrl)      | Idle         |
// | LoadingAhead, LoadedAhead | preload("")                             | Idle         |
// | LoadedAhead               | setUrl(the url loaded ahead)            | Loading      |
// | any                       | setUrl(url), from a fresh load          | Loading      |
// | any                       | setUrl("")                              | Idle         |
// | Loading                   | a frame, or the position moves          | Playing      |
// | Loading, Playing          | no progress for StallLimit, first time  | Loading      |
// | Loading, Playing          | Qt's error, on a load that asked a range| Loading      |
// | Loading, Playing          | no progress again, or Qt's error        | Failed       |
// | Playing                   | play() after the end or the bar's stop  | Loading      |
// | Failed                    | play(), from a fresh load               | Loading      |
//
// "Ahead" is LoadingAhead or LoadedAhead. The player's own paused and stopped
// (at the end, or from the bar) are Qt's states inside Playing; the address is
// kept in both. Only a load that has reached LoadedAhead is started where it
// waits; one still under way when the address is set is loaded afresh, so a
// click never depends on how far loading ahead has come.
//
// A server may ignore Range and answer every request with the whole file; the
// media framework then fails a load that asks for part of the file ("Server
// does not accept Range HTTP header"). Two loads can ask: the one started where
// it waited ahead (the media framework seeks it, e.g. when the view first shows
// and gets a new picture sink) and the stalled one loaded once more where it
// stopped. Either is loaded afresh from the start when it fails, once, without
// a word: the user sees a short delay, not a failure.
class QtMediaPlayer : public MediaPlayer
{
    Q_OBJECT
public:
    enum class Phase { Idle, Preparing, LoadingAhead, LoadedAhead, Loading, Playing, Failed };
    Q_ENUM(Phase)

    // Progress that has stopped for this long while Qt says it plays is a
    // stall: the load is tried once more, then the address fails.
    static constexpr int StallLimit = 4000; // ms

    explicit QtMediaPlayer(QObject* parent = nullptr);
    ~QtMediaPlayer() override;

    Phase phase() const { return m_phase; }

    // Created with the player and deleted with it, unless a window that took
    // it as a child deletes it first.
    QWidget* view() override { return m_view; }
    // What its own play, pause and stop buttons say when pointed at.
    void setControlToolTips(const QString& play, const QString& pause, const QString& stop);

    // Starts the media framework now, and makes the sound output and the video
    // widget and loads the video decoders when the event loop next turns, so
    // that input between the two is handled. The decoders are loaded by a
    // throwaway player of one short clip, deleted as soon as it has loaded it.
    void prepare() override;
    // Whether all that prepare() does is done, the decoders loaded or found
    // missing, and the throwaway player gone.
    bool isPrepared() const { return m_warmedUp; }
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
    void enter(Phase phase);
    void start(bool fresh);
    void unload();
    void loadAhead();
    void stopFromControls();
    void onPlaybackStateChanged();
    void onMediaStatusChanged(QMediaPlayer::MediaStatus status);
    void onError(QMediaPlayer::Error error, const QString& text);
    void onFrame(const QVideoFrame& frame);
    void onPosition(qint64 position);
    void progressed();
    void checkProgress();
    void afterQtCall();
    void reloadFromTheStart();
    void fail(Failure why);
    void reportFailure(Failure why);
    void reportState();

    void startFramework();
    void loadDecoders();
    void releaseWarmUp();
    QMediaPlayer* backend();

    Phase m_phase = Phase::Idle;
    QMediaPlayer* m_player = nullptr; // made by prepare() or the first address
    QPointer<QMediaPlayer> m_warmUp; // prepare()'s, until it has loaded the decoders
    bool m_warmedUp = false;
    QAudioOutput* m_audio = nullptr;
    QPointer<QVideoWidget> m_video;
    QPointer<QWidget> m_view;
    QPointer<PlayerControls> m_controls;
    QString m_url; // the address set; empty in Idle, Preparing and the ahead phases
    QString m_ahead; // the address last loaded ahead: started in LoadedAhead, not asked for again elsewhere
    int m_volume = 50;
    PlayState m_reported = Stopped;
    int m_insideQt = 0; // calls into Qt under way: what Qt says meanwhile is not passed on
    bool m_urlPending = false; // set again from inside a call into Qt
    std::optional<Failure> m_failure; // met inside a call into Qt, reported once it returns
    QTimer m_watchdog;
    QElapsedTimer m_sinceProgress;
    qint64 m_position = 0;
    bool m_retried = false; // the stalled load was tried once more
    bool m_rangeAsked = false; // the load may ask the server for part of the file: a failure reloads it from the start
    bool m_reloadDue = false; // reloadFromTheStart() is due once the event loop turns; Qt's trailing words are not news
};

} // namespace pellucor
