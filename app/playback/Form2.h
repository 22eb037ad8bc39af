#pragma once

#include <QDialog>

#include <functional>

class QSlider;

namespace pellucor {

class MediaPlayer;

// The volume window: one slider over the player's volume, reporting every
// move in the main window's status line.
class Form2 : public QDialog
{
    Q_OBJECT
public:
    using StatusWriter = std::function<void(const QString&)>;

    Form2(MediaPlayer* player, StatusWriter writeStatus, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
    void Slider1_Scroll();

    QSlider* Slider1 = nullptr; // the volume, 0 to 100
    MediaPlayer* m_player;
    StatusWriter m_writeStatus;
};

} // namespace pellucor
