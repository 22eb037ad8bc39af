/*
 * Fills the window's Services from the instances this object owns, so they must outlive the window
 * made from them. It also decides where the avatar is kept, builds the download windows for a
 * given window, and installs Qt's own Chinese dialog texts.
 */
#include "window/ProgramServices.h"

#include "downloadwindows/Downloads.h"
#include "words/Words.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTranslator>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

ProgramServices::ProgramServices()
{
    m_player.setControlToolTips(words::PlayerPlay, words::PlayerPause, words::PlayerStop);
}

Form1::Services ProgramServices::services()
{
    Form1::Services services;
    services.settings = m_settings;
    services.transport = &m_transport;
    services.player = &m_player;
    services.messageBoxes = &m_messageBoxes;
    services.launcher = &m_launcher;
    services.programExit = &m_programExit;
    services.saveDialog = &m_saveDialog;
    services.downloadService = &m_downloadService;
    services.downloads = &downloadWindows;
    services.programFolder = QApplication::applicationDirPath();
    services.dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // avatarFolder stays empty otherwise, which Services reads as the program folder.
    if (isInstalledProgramFolder(services.programFolder))
        services.avatarFolder = services.dataFolder;
    return services;
}

DownloadHandler& downloadWindows(QWidget& window, const Form1::Services& services)
{
    Q_ASSERT(services.downloadService && services.messageBoxes && services.saveDialog);
    // The reference stays valid only as long as the window, which the header gives as its parent.
    return *new Downloads(*services.downloadService, *services.messageBoxes, *services.saveDialog, &window, &window);
}

bool isInstalledProgramFolder(const QString& programFolder)
{
    // Symlinks are resolved first, so a link into /opt/app counts as installed; a folder that does
    // not exist gives an empty path and so false.
    const QString folder = QFileInfo(programFolder).canonicalFilePath();
    return folder.startsWith(u"/usr/"_s) || folder.startsWith(u"/opt/"_s);
}

void installQtTranslations(QTranslator& translator)
{
    // If no qtbase file is found, nothing is installed and Qt keeps its default texts.
    if (translator.load(QLocale(QLocale::Chinese, QLocale::China),
                        u"qtbase"_s,
                        u"_"_s,
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&translator);
}

} // namespace pellucor
