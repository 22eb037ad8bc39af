/*
 * A fixed-size, application-modal dialog whose one slider sets the player's volume. The
 * constructor builds the slider, and Form_Load copies the player's current volume into it. Only
 * then is valueChanged connected, so each later move reaches volumeMoved, which sets the volume
 * and reports it.
 */
#include "playback/VolumeWindow.h"

#include "platform/MediaPlayer.h"
#include "shell/MainWindow.h"
#include "words/Words.h"

#include <QKeyEvent>
#include <QSlider>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

VolumeWindow::VolumeWindow(MediaPlayer& player, MainWindow& window, QWidget* parent)
    : QDialog(parent)
    , m_player(player)
    , m_window(window)
{
    setObjectName(u"Form2"_s);
    setWindowTitle(words::VolumeWindowCaption);
    // The title bar keeps only a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(261, 66);

    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(u"Slider1"_s);
    m_slider->setGeometry(8, 16, 241, 25);
    m_slider->setRange(0, 100);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(5);
    m_slider->setTracking(true);
    m_slider->setAccessibleName(words::VolumeSliderName);
    m_slider->setFocus();

    Form_Load();
    // Connected after loading: only the user's moves are reported.
    connect(m_slider, &QSlider::valueChanged, this, &VolumeWindow::volumeMoved);
}

void VolumeWindow::Form_Load()
{
    setWindowIcon(QIcon());
    // setValue clamps whatever the player reports to the slider's 0 to 100 range.
    m_slider->setValue(m_player.volume());
}

void VolumeWindow::volumeMoved()
{
    const qint32 position = m_slider->value();
    m_player.setVolume(position);
    // The status shows the volume read back from the player, not the slider's position.
    m_window.setStatus(words::VolumeStatus.arg(m_player.volume()));
}

void VolumeWindow::keyPressEvent(QKeyEvent* event)
{
    // No button of its own: Enter and Escape do nothing here.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}

} // namespace pellucor
