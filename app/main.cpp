// Pellucor: extracts the fields of a video page of the site and plays its video.

#include "Form1.h"

#include "platform/Downloads.h"
#include "platform/Launcher.h"
#include "platform/MessageBoxes.h"
#include "platform/ProgramExit.h"
#include "platform/QtMediaPlayer.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QStandardPaths>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;
using namespace pellucor;

namespace {

bool hasDisplay()
{
    return std::getenv("QT_QPA_PLATFORM") || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char* argv[])
{
    if (!hasDisplay()) {
        std::fputs("pellucor: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                   "Start it from a desktop session, or without one under a virtual display:\n"
                   "    xvfb-run -a pellucor\n",
                   stderr);
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Pellucor"_s);
    QApplication::setOrganizationName(u"Velmora"_s);
    QApplication::setDesktopFileName(u"com.velmora.Pellucor"_s);

    // The standard dialog buttons in Chinese, as the rest of the interface.
    QTranslator qtTranslations;
    if (qtTranslations.load(QLocale(QLocale::Chinese, QLocale::China),
                            u"qtbase"_s,
                            u"_"_s,
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslations);

    QNetworkAccessManager network;
    QtMediaPlayer player;
    QtMessageBoxes messageBoxes;
    DesktopLauncher launcher;
    ProcessExit programExit;
    Downloads downloads(&network);

    Form1::Services services;
    services.network = &network;
    services.player = &player;
    services.messageBoxes = &messageBoxes;
    services.launcher = &launcher;
    services.programExit = &programExit;
    services.downloads = &downloads;
    services.programFolder = QApplication::applicationDirPath();
    services.dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);

    Form1 form(services);
    downloads.setParentWindow(&form);
    downloads.setNameHint([&form] {
        return NameHint{form.strData[PageRecord::Date],
                        form.strData[PageRecord::AuthorName],
                        form.strData[PageRecord::Description]};
    });
    form.Form_Load();
    form.show();
    return QApplication::exec();
}
