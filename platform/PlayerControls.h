#pragma once

#include "platform/MediaPlayer.h"

#include <QWidget>

class QAbstractButton;
class QLabel;
class QSlider;

namespace pellucor {

// The transport bar under the video. It only shows what it is told and asks
// for changes through its signals; the player decides what actually happens.
class PlayerControls : public QWidget
{
    Q_OBJECT
public:
    explicit PlayerControls(QWidget* parent = nullptr);

    MediaPlayer::PlayState state() const { return m_state; }
    void setState(MediaPlayer::PlayState state);
    void setDuration(qint64 milliseconds);
    void setPosition(qint64 milliseconds);
    void setSeekable(bool seekable);

    // What the play, pause and stop buttons say when pointed at.
    void setToolTips(const QString& play, const QString& pause, const QString& stop);

    // "m:ss / m:ss", with hours only when the clip has them.
    static QString timeText(qint64 position, qint64 duration);

signals:
    void play();
    void pause();
    void stop();
    void seek(qint64 milliseconds);

private:
    void playClicked();
    void updateTime();

    MediaPlayer::PlayState m_state = MediaPlayer::Stopped;
    QString m_playTip;
    QString m_pauseTip;
    qint64 m_duration = 0;
    qint64 m_position = 0;
    QAbstractButton* m_playButton;
    QAbstractButton* m_stopButton;
    QSlider* m_positionSlider;
    QLabel* m_timeLabel;
};

} // namespace pellucor
