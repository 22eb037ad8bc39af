#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace pellucor {

// The embedded player as the window uses it. Setting an address starts playback
// by itself; setting the empty address ends playback and drops the media.
//
// Notifications, in the order a receiver sees them:
// - playStateChanged(state) whenever the state differs from the last one
//   reported; a new player is Stopped without saying so.
// - failed(why) when the media cannot be played (the address cannot be
//   opened, read or decoded), at once or later during playback. By then the
//   player has stopped, and failed takes the place of the Stopped report: no
//   playStateChanged(Stopped) follows for that failure, while a Playing reported
//   before it stands. It comes at most once per address set or play() asked
//   for; the address is kept, as after a stop. Why is one of Failure: the
//   program has its own words for each. Playback that stops moving while the
//   player says it plays fails too, as Stalled, rather than stay silent.
// Both may come from inside setUrl(), play() or pause(), and receivers may call
// back into the player.
class MediaPlayer : public QObject
{
    Q_OBJECT
public:
    // The play states the player reports; the window acts on Stopped only.
    enum PlayState { Undefined = 0, Stopped = 1, Paused = 2, Playing = 3 };
    Q_ENUM(PlayState)
    // Why the media cannot be played.
    enum Failure { UnsupportedFormat, NetworkFailure, AccessDenied, Unreadable, CannotPlay, Stalled };
    Q_ENUM(Failure)

    using QObject::QObject;

    // The widget that shows the video and the player's own controls, or null
    // for a player without one.
    virtual QWidget* view() { return nullptr; }

    // Makes the player ready to play, so that the first address starts as fast
    // as later ones; may take a moment. Changes nothing that a caller can see
    // and reports nothing; a player that is always ready does nothing.
    virtual void prepare() { }

    // Loads `url` as far as its first frame, paused, so that setUrl(url) then
    // only has to start it. Nothing shows, plays or is reported meanwhile, and a
    // failure is left for setUrl(url) to meet afresh. Ignored while an address
    // is set; the empty address, or setUrl() with any address, lets go of what
    // was loaded. A player that cannot load ahead does nothing.
    virtual void preload(const QString& url) { Q_UNUSED(url) }

    virtual void setVisible(bool visible) = 0;
    virtual bool isVisible() const = 0;
    virtual void setUrl(const QString& url) = 0;
    virtual QString url() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual int volume() const = 0; // 0 to 100
    virtual void setVolume(int volume) = 0;

signals:
    void playStateChanged(pellucor::MediaPlayer::PlayState state);
    void failed(pellucor::MediaPlayer::Failure why);
};

} // namespace pellucor
