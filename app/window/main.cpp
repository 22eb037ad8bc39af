// Pellucor: extracts the fields of a video page of the site and plays its video.

#include "config/Config.h"
#include "platform/RuntimeFolder.h"
#include "process/CommandLine.h"
#include "process/Interruptions.h"
#include "process/StandardStreams.h"
#include "window/ProgramServices.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QTranslator>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace Qt::Literals::StringLiterals;
using namespace pellucor;

namespace {

// What the help says before its options and after them.
const char HelpIntro[] = R"help(Usage: pellucor [OPTION]
Extract, play and download the video of one page of the short-video site.

Paste the address of a video page into the address box and press 提取: the
window shows the page's author, description, date, avatar and poster, plays
the video in its own player (play, pause, stop, volume), downloads it, copies
its link or opens the page in the browser (an http or https address only). At
start it checks the vendor's version file and unlocks extraction when the
version matches. For scripts, pellucor-extract does the same extraction from
the command line.

The window needs a display (DISPLAY or WAYLAND_DISPLAY). Without one, run it
under a virtual display: xvfb-run -a pellucor

Options:
)help";

const char HelpAfter[] = R"help(Any other argument is a usage error (exit status 64), Qt's own options
(-platform, -style...) included: set QT_QPA_PLATFORM or QT_STYLE_OVERRIDE
instead.

Files:
  face                the last avatar shown: in ~/.local/share/Velmora/Pellucor/
                      for a program installed under /usr or /opt; else beside
                      the program, or there when the program's folder is
                      read-only
  skinh.she           the window's skin, beside the program
  ~/.config/Velmora/Pellucor.conf
                      the settings kept: the folder a video was last saved
                      into, and the save dialog's state (which Qt would keep in
                      ~/.config/QtProject.conf)
)help";

// Says `text` on standard output; a write that fails says so and ends with status 1.
int say(QByteArrayView text)
{
    return writeFully(stdout, text) ? 0 : writeError("pellucor", errno);
}

QByteArray helpText();

// The window's options, each once: what it is called, what the help says of
// it and what it does. The window takes no other argument.
struct Option
{
    CommandOption word;
    int (*run)(); // the status the program ends with
};

const Option Options[] = {
    {{.name = "--help", .letter = 'h', .help = "show this help and exit"}, [] { return say(helpText()); }},
    {{.name = "--version", .help = "show the version and exit"}, [] { return say("pellucor " PELLUCOR_VERSION "\n"); }},
};

QByteArray helpText()
{
    QByteArray help = HelpIntro;
    for (const Option& option : Options)
        appendOptionHelp(help, option.word);
    return help + HelpAfter;
}

// "usage: pellucor [--help | --version]"
std::string usageLine()
{
    std::string line = "usage: pellucor [";
    for (const Option& option : Options)
        line.append(&option == Options ? "" : " | ").append(option.word.name);
    return line + "]\n";
}

const Option* optionCalled(std::string_view word)
{
    for (const Option& option : Options) {
        const char letter = option.word.letter;
        if (word == option.word.name || (letter != 0 && word.size() == 2 && word[0] == '-' && word[1] == letter))
            return &option;
    }
    return nullptr;
}

// The media framework reports each missing sound server and each stream it
// cannot open on the terminal; the window tells the user what matters in its
// own words. Setting QT_LOGGING_RULES brings the reports back.
QtMessageHandler qtMessages = nullptr;

void quietMultimedia()
{
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        return;
    QLoggingCategory::setFilterRules(u"qt.multimedia.*=false"_s);
    // Qt's sound output says this one without a category of its own.
    qtMessages = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (!text.startsWith(u"PulseAudioService:"_s))
            qtMessages(type, context, text);
    });
}

bool hasDisplay()
{
    return std::getenv("QT_QPA_PLATFORM") || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char* argv[])
{
    keepStandardStreams();
    for (int i = 1; i < argc; ++i) {
        if (const Option* option = optionCalled(argv[i]))
            return option->run();
    }
    // The window takes no other arguments: a mistyped option opens no window.
    if (argc > 1) {
        const std::string why
            = (argv[1][0] == '-' ? "unknown option '" : "unexpected argument '") + std::string(argv[1]) + "'";
        return usageError("pellucor", why, usageLine());
    }
    if (!hasDisplay()) {
        std::fputs("pellucor: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                   "Start it from a desktop session, or without one under a virtual display:\n"
                   "    xvfb-run -a pellucor\n",
                   stderr);
        return 1;
    }

    quietMultimedia();
    provideRuntimeFolder();
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Pellucor"_s);
    QApplication::setOrganizationName(u"Velmora"_s);
    QApplication::setDesktopFileName(u"com.velmora.Pellucor"_s);
    QTranslator qtTranslations;
    installQtTranslations(qtTranslations);

    ProgramServices program;
    // A logout or a kill during a download ends the program as leaving it
    // does: the downloads end and their part files go.
    Interruptions interruptions(u"pellucor"_s, [&program] { return program.downloadService().endAll(); });
    Form1 form(program.services());
    form.Form_Load();
    form.show();
    return QApplication::exec();
}
