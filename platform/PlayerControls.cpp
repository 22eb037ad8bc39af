/*
 * Builds a strip of media controls: a play/pause button, a stop button, a position slider and a
 * time label reading position over length. The owner feeds it state, duration, position and
 * seekability, and it answers with play, pause, stop and seek signals. Times are milliseconds,
 * clamped at zero, and the slider's int range caps them at INT_MAX. Tooltips are stored so that
 * setState can swap the play button's tip along with its icon.
 */
#include "platform/PlayerControls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

namespace {

// Negative times show as zero. The caller picks withHours so that both halves of a label share one
// format. For example, 3725000 ms gives "1:02:05" with hours, while 125000 ms gives "2:05"
// without.
QString clockText(qint64 milliseconds, bool withHours)
{
    const qint64 seconds = std::max<qint64>(milliseconds, 0) / 1000;
    const QLatin1Char zero('0');
    if (withHours)
        return u"%1:%2:%3"_s.arg(seconds / 3600).arg(seconds / 60 % 60, 2, 10, zero).arg(seconds % 60, 2, 10, zero);
    return u"%1:%2"_s.arg(seconds / 60).arg(seconds % 60, 2, 10, zero);
}

QToolButton* makeButton(QWidget* parent, const QString& name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIconSize({16, 16});
    // The buttons take no focus, so clicking one leaves keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

PlayerControls::PlayerControls(QWidget* parent)
    : QWidget(parent)
    , m_playButton(makeButton(this, u"playButton"_s))
    , m_stopButton(makeButton(this, u"stopButton"_s))
    , m_positionSlider(new QSlider(Qt::Horizontal, this))
    , m_timeLabel(new QLabel(this))
{
    m_stopButton->setIcon(style()->standardIcon(QStyle::SP_MediaStop));

    m_positionSlider->setObjectName(u"positionSlider"_s);
    m_positionSlider->setFocusPolicy(Qt::NoFocus);
    // An empty range until setDuration gives a length, so the handle cannot move before the media
    // is known.
    m_positionSlider->setRange(0, 0);

    m_timeLabel->setObjectName(u"timeLabel"_s);
    m_timeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 6, 2);
    layout->setSpacing(2);
    layout->addWidget(m_playButton);
    layout->addWidget(m_stopButton);
    layout->addSpacing(4);
    layout->addWidget(m_positionSlider, 1);
    layout->addSpacing(6);
    layout->addWidget(m_timeLabel);

    connect(m_playButton, &QAbstractButton::clicked, this, &PlayerControls::playClicked);
    connect(m_stopButton, &QAbstractButton::clicked, this, &PlayerControls::stop);
    // actionTriggered fires for drags, clicks and keys but not for the position
    // updates fed in below, so playback never seeks itself.
    connect(
        m_positionSlider, &QSlider::actionTriggered, this, [this] { emit seek(m_positionSlider->sliderPosition()); });

    // Starts with the play icon and a disabled stop button, and the label reads 0:00 / 0:00.
    setState(MediaPlayer::Stopped);
    updateTime();
}

void PlayerControls::setState(MediaPlayer::PlayState state)
{
    m_state = state;
    const bool playing = state == MediaPlayer::Playing;
    m_playButton->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    m_playButton->setToolTip(playing ? m_pauseTip : m_playTip);
    // Stop is offered only while something is playing or paused.
    m_stopButton->setEnabled(state == MediaPlayer::Playing || state == MediaPlayer::Paused);
}

void PlayerControls::setToolTips(const QString& play, const QString& pause, const QString& stop)
{
    m_playTip = play;
    m_pauseTip = pause;
    m_stopButton->setToolTip(stop);
    // Reapplying the current state puts the new play or pause tip on the button at once.
    setState(m_state);
}

void PlayerControls::setDuration(qint64 milliseconds)
{
    m_duration = std::max<qint64>(milliseconds, 0);
    m_positionSlider->setRange(0, int(std::min<qint64>(m_duration, std::numeric_limits<int>::max())));
    // A page step is a tenth of the length but never under a second: 60000 ms gives 6000, and 5000
    // ms gives 1000.
    m_positionSlider->setPageStep(std::max(1000, m_positionSlider->maximum() / 10));
    m_positionSlider->setSingleStep(1000);
    updateTime();
}

void PlayerControls::setPosition(qint64 milliseconds)
{
    m_position = std::max<qint64>(milliseconds, 0);
    // While the user holds the handle it shows where they want to go, not where playback is.
    if (!m_positionSlider->isSliderDown())
        m_positionSlider->setValue(int(std::min<qint64>(m_position, std::numeric_limits<int>::max())));
    updateTime();
}

void PlayerControls::setSeekable(bool seekable)
{
    m_positionSlider->setEnabled(seekable);
}

QString PlayerControls::timeText(qint64 position, qint64 duration)
{
    // Both halves switch to hours once either time reaches an hour, so a length of 3600000 ms
    // shows as 0:59:59 / 1:00:00.
    const bool withHours = std::max(position, duration) >= 3600 * 1000;
    return clockText(position, withHours) + u" / "_s + clockText(duration, withHours);
}

void PlayerControls::playClicked()
{
    // Only a Playing state turns the button into pause; Paused, Stopped and Undefined all ask to
    // play.
    if (m_state == MediaPlayer::Playing)
        emit pause();
    else
        emit play();
}

void PlayerControls::updateTime()
{
    m_timeLabel->setText(timeText(m_position, m_duration));
}

} // namespace pellucor
