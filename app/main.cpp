// Pellucor: extracts the fields of a video page of the site and plays its video.

#include "shell/ProgramServices.h"

#include <QApplication>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;
using namespace pellucor;

namespace {

// Any one of the three variables counts as a display, so a platform chosen through QT_QPA_PLATFORM
// also passes.
bool hasDisplay()
{
    return std::getenv("QT_QPA_PLATFORM") || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char* argv[])
{
    // Checked before QApplication is built, so a session without a display ends with this message
    // and exit code 1.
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

    // Kept in main's scope so the translator stays alive until exec returns.
    QTranslator qtTranslations;
    installQtTranslations(qtTranslations);

    // Declared before the form so it is destroyed after it; the form gets the services first, then
    // attachTo, then Form_Load, before it is shown.
    ProgramServices program;
    Form1 form(program.services());
    program.attachTo(form);
    form.Form_Load();
    form.show();
    return QApplication::exec();
}
