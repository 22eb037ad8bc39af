#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace pellucor {

// The embedded player as the window uses it. Setting an address starts playback
// by itself; setting the empty address ends playback and drops the media.
class MediaPlayer : public QObject
{
    Q_OBJECT
public:
    // The play states the player reports; the window acts on Stopped only.
    enum PlayState { Undefined = 0, Stopped = 1, Paused = 2, Playing = 3 };

    using QObject::QObject;

    // The widget that shows the video and the player's own controls, or null
    // for a player without one.
    virtual QWidget* view() { return nullptr; }

    virtual void setVisible(bool visible) = 0;
    virtual bool isVisible() const = 0;
    virtual void setUrl(const QString& url) = 0;
    virtual QString url() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual int volume() const = 0; // 0 to 100
    virtual void setVolume(int volume) = 0;

signals:
    void playStateChanged(int state);
};

} // namespace pellucor
