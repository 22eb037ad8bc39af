#pragma once

#include "extract/ExtractCommand.h"
#include "extract/PageExtractor.h"
#include "pictures/Pictures.h"
#include "playback/PlaybackControl.h"
#include "shell/AddressBox.h"
#include "shell/Form1Ui.h"
#include "shell/MainWindow.h"
#include "shell/Startup.h"
#include "shell/WindowCommands.h"

#include <QImage>
#include <QMessageBox>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

namespace pellucor {

class DownloadHandler;
class DownloadService;
class Launcher;
class MediaPlayer;
class MessageBoxes;
class PosterArea;
class ProgramExit;
class SaveDialog;
class Transport;

// The main window: its controls, the page record and the
// subsystems that act on them — extraction, playback, start-up, the address
// box and the window's commands. It does what they ask of the window
// (MainWindow), and connects the controls and what one subsystem says to the
// others that act on it.
class Form1 : public QWidget, private MainWindow
{
    Q_OBJECT
public:
    // What the window needs from outside; tests hand in doubles.
    struct Services
    {
        Settings settings = Settings::builtIn(); // the addresses and the fetch limits
        Transport* transport = nullptr;
        MediaPlayer* player = nullptr;
        MessageBoxes* messageBoxes = nullptr;
        Launcher* launcher = nullptr;
        ProgramExit* programExit = nullptr;
        SaveDialog* saveDialog = nullptr; // where a download is saved
        // The download handling, made for the window once it exists, from
        // these services: its save dialog, boxes and progress windows open over
        // the window. It lasts as long as the window.
        std::function<DownloadHandler&(QWidget& window, const Services& services)> downloads;
        DownloadService* downloadService = nullptr; // what the program's download windows run on
        QString programFolder; // holds the skin file and the avatar file
        QString dataFolder; // the avatar file's home when the program folder is read-only
        // The avatar file's home for an installed program, whatever may write
        // where; empty: the program folder, else the data folder.
        QString avatarFolder;
        std::chrono::milliseconds startDelay{1000};
    };

    explicit Form1(const Services& services, QWidget* parent = nullptr);
    ~Form1() override;

    // Loading, before the window is first shown: hides the player, attaches
    // the skin, clears the window icon.
    void Form_Load();

    // The extractions so far: the page record and what it gives.
    const PageExtractor& extraction() const { return m_extractor; }
    // While a video started from the play icon plays.
    bool isPlaying() const { return m_playback->isPlaying(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectHandlers();

    // What the subsystems ask of the window.
    void setStatus(const QString& text) override;
    QMessageBox::StandardButton
    ask(const QString& text, QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) override;
    void launch(const QString& address) override;
    void closeWindow() override;
    void endProgram() override;

    // The steps of an extraction that the window takes.
    void DownloadAvatar(const QString& address);
    void showPage(const ExtractionOutcome& outcome);
    void unlockExtraction();

    Services m_services;
    Form1Ui m_ui;
    QImage m_background;
    PageExtractor m_extractor;
    Pictures m_pictures;
    std::unique_ptr<PosterArea> m_posterArea;
    std::unique_ptr<PlaybackControl> m_playback;
    std::unique_ptr<ExtractCommand> m_extract;
    std::unique_ptr<Startup> m_startup;
    std::unique_ptr<AddressBox> m_addressBox;
    std::unique_ptr<WindowCommands> m_commands;
    bool m_playerPrepareAsked = false;
    bool m_followingPointer = false; // the window's pointer events are watched
    quint64 m_statusWrites = 0; // how often the status line was written
    quint64 m_statusWritesAtLaunch = 0; // ... when a browser was last launched
};

} // namespace pellucor
