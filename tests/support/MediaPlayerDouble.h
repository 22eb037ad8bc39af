#pragma once

#include "platform/MediaPlayer.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <utility>

namespace pellucor {

// A player without media for window tests: it records the commands it gets and
// reports states the way QtMediaPlayer does (an address starts playing, clearing
// it stops, an address marked unplayable fails), and reportState() and
// reportFailure() play the part of the media, e.g. its end or a broken stream.
// No Q_OBJECT: it adds no signals or slots, so tests include it without moc.
class MediaPlayerDouble : public MediaPlayer
{
public:
    using MediaPlayer::MediaPlayer;

    // The commands so far: "setUrl:<address>", "play", "pause", "setVolume:<n>".
    const QStringList& calls() const { return m_calls; }
    QStringList takeCalls() { return std::exchange(m_calls, {}); }

    PlayState state() const { return m_state; }

    // How often prepare() was asked for; not a command, so not in calls().
    int prepared() const { return m_prepared; }
    std::function<void()> whenPrepared; // optional, run inside prepare()

    // What preload() holds ready, and whether the last address set started
    // from it; neither is a command, so neither is in calls().
    const QString& preloaded() const { return m_preloaded; }
    bool startedPreloaded() const { return m_startedPreloaded; }

    void reportState(PlayState state)
    {
        m_state = state;
        emit playStateChanged(state);
    }

    // A failure stops the player in place of a Stopped report.
    void reportFailure(Failure why)
    {
        m_state = Stopped;
        emit failed(why);
    }

    // Setting `address` from now on fails for `why` instead of playing.
    void refuse(const QString& address, Failure why) { m_refused.insert(address, why); }

    void prepare() override
    {
        ++m_prepared;
        if (whenPrepared)
            whenPrepared();
    }

    // Loading ahead shows and reports nothing, not even for an address that
    // will fail: setUrl() meets that.
    void preload(const QString& url) override
    {
        if (m_url.isEmpty())
            m_preloaded = url;
    }

    void setVisible(bool visible) override { m_visible = visible; }
    bool isVisible() const override { return m_visible; }
    QString url() const override { return m_url; }
    int volume() const override { return m_volume; }

    void setUrl(const QString& url) override
    {
        m_calls.append(QStringLiteral("setUrl:") + url);
        m_startedPreloaded = !url.isEmpty() && url == std::exchange(m_preloaded, QString());
        m_url = url;
        if (m_refused.contains(url))
            reportFailure(m_refused.value(url));
        else
            moveTo(url.isEmpty() ? Stopped : Playing);
    }

    void play() override
    {
        m_calls.append(QStringLiteral("play"));
        if (m_refused.contains(m_url))
            reportFailure(m_refused.value(m_url));
        else if (!m_url.isEmpty())
            moveTo(Playing);
    }

    void pause() override
    {
        m_calls.append(QStringLiteral("pause"));
        if (m_state == Playing)
            moveTo(Paused);
    }

    void setVolume(int volume) override
    {
        m_calls.append(QStringLiteral("setVolume:") + QString::number(volume));
        m_volume = std::clamp(volume, 0, 100);
    }

private:
    void moveTo(PlayState state)
    {
        if (state != m_state)
            reportState(state);
    }

    QStringList m_calls;
    int m_prepared = 0;
    QHash<QString, Failure> m_refused;
    QString m_url;
    QString m_preloaded;
    bool m_startedPreloaded = false;
    int m_volume = 50;
    bool m_visible = true;
    PlayState m_state = Stopped;
};

} // namespace pellucor
