#pragma once

#include <QDialog>

class QSlider;

namespace pellucor {

class MainWindow;
class MediaPlayer;

// The volume window: one slider over the player's volume, reporting every move
// in the main window's status line.
class VolumeWindow : public QDialog
{
    Q_OBJECT
public:
    VolumeWindow(MediaPlayer& player, MainWindow& window, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
    void volumeMoved();

    QSlider* m_slider = nullptr; // the volume, 0 to 100
    MediaPlayer& m_player;
    MainWindow& m_window;
};

} // namespace pellucor
