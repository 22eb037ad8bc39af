/*
 * A fixed-size modal dialog with one slider, set to the player's volume when built; from then on
 * each slider change sets the player's volume and writes the result to the status line.
 */
#include "playback/Form2.h"

#include "platform/MediaPlayer.h"
#include "words/Words.h"

#include <QKeyEvent>
#include <QSlider>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

Form2::Form2(MediaPlayer* player, StatusWriter writeStatus, QWidget* parent)
    : QDialog(parent)
    , m_player(player)
    , m_writeStatus(std::move(writeStatus))
{
    setObjectName(u"Form2"_s);
    setWindowTitle(words::Form2Caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(261, 66);

    Slider1 = new QSlider(Qt::Horizontal, this);
    Slider1->setObjectName(u"Slider1"_s);
    Slider1->setGeometry(8, 16, 241, 25);
    Slider1->setRange(0, 100);
    Slider1->setSingleStep(1);
    // Arrow keys move the volume by 1, Page Up and Page Down by 5, and with tracking on, a drag
    // reports every step.
    Slider1->setPageStep(5);
    Slider1->setTracking(true);
    Slider1->setAccessibleName(words::VolumeSliderName);
    Slider1->setFocus();

    Form_Load();
    // Connected after loading: only the user's moves are reported.
    connect(Slider1, &QSlider::valueChanged, this, &Form2::Slider1_Scroll);
}

void Form2::Form_Load()
{
    setWindowIcon(QIcon());
    Slider1->setValue(m_player->volume());
}

void Form2::Slider1_Scroll()
{
    const qint32 position = Slider1->value();
    m_player->setVolume(position);
    // The status shows the volume read back from the player, not the slider's position, so it
    // reports whatever value the player kept.
    m_writeStatus(words::VolumeStatus.arg(m_player->volume()));
}

void Form2::keyPressEvent(QKeyEvent* event)
{
    // No button of its own: Enter and Escape do nothing here.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}

} // namespace pellucor
