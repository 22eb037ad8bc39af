#pragma once

#include "window/Form1.h"

#include "platform/Launcher.h"
#include "platform/MessageBoxes.h"
#include "platform/ProgramExit.h"
#include "platform/QtMediaPlayer.h"
#include "platform/SaveDialog.h"

#include "downloads/DownloadService.h"
#include "net/Transport.h"

class QTranslator;

namespace pellucor {

// The outside services the program really runs with, and how they are wired
// to its window: what main() starts, and what the window benchmark measures.
class ProgramServices
{
public:
    ProgramServices();

    // The window's services; the program folder is the one the program runs
    // from, and an installed program keeps its avatar in the data folder.
    Form1::Services services();

    QtMediaPlayer& player() { return m_player; }
    DownloadService& downloadService() { return m_downloadService; }

private:
    const Settings m_settings = Settings::builtIn();
    Transport m_transport{m_settings.network};
    DownloadService m_downloadService{m_transport};
    QtMediaPlayer m_player;
    QtMessageBoxes m_messageBoxes;
    DesktopLauncher m_launcher;
    ProcessExit m_programExit;
    QtSaveDialog m_saveDialog;
};

// The program's download handling for `window`, made from `services`: the
// save dialog, its boxes and the progress windows open over the window, whose
// child it is.
DownloadHandler& downloadWindows(QWidget& window, const Form1::Services& services);

// Whether `programFolder` is where a package or an install step put the
// program (under /usr or /opt) rather than a build folder or an unpacked copy.
// An installed program writes nothing there: its folder belongs to the
// package, and a root run would leave files that a purge does not remove.
bool isInstalledProgramFolder(const QString& programFolder);

// Qt's own dialog texts (是, 否, 取消, 确定) in Chinese, as the rest of the interface.
void installQtTranslations(QTranslator& translator);

} // namespace pellucor
