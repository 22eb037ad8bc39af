// pellucor-site: the loopback stand-in for the video site and the vendor's
// servers, for trying the program by hand. Serves until killed.

#include "site/SiteServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using namespace pellucor;

// Parses the options, starts the server and then runs the Qt event loop, which only keeps the
// process alive while the server threads answer.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"pellucor-site"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Serves on 127.0.0.1, logging each request:\n"
                                     "  /i/photo/1 to /i/photo/6   the sample video pages (7: a page without video)\n"
                                     "  /img/poster/N.jpg /img/avatar/N.jpg (6: .png) /video/N.mp4\n"
                                     "  /quorbenjc/dmvt/jc.txt     the version file\n"
                                     "  /bbs                       the forum page\n"
                                     "  /slow/i/photo/N?ms=MS      a page after a delay (also /i/photo/N?delay=MS)\n"
                                     "  /gbk/i/photo/N             a page in GBK\n"
                                     "  /status/CODE /empty        error pages and an empty answer"_s);
    parser.addHelpOption();
    // The default "8790" is the same as SiteOptions' default port.
    const QCommandLineOption portOption(u"port"_s, u"Port to listen on (0: any free port)."_s, u"N"_s, u"8790"_s);
    const QCommandLineOption versionOption(u"version-text"_s,
                                           u"Body of the version file; may be empty."_s,
                                           u"TEXT"_s,
                                           QStringLiteral(PELLUCOR_VERSION_TEXT));
    const QCommandLineOption mediaOption(
        u"media"_s, u"Folder holding video1.mp4 to video6.mp4."_s, u"DIR"_s, defaultSiteMediaDir());
    parser.addOptions({portOption, versionOption, mediaOption});
    // Exits the process by itself on --help or on unknown options.
    parser.process(app);

    SiteOptions options;
    bool portOk = false;
    options.port = parser.value(portOption).toInt(&portOk);
    // toInt fails on text that is not a number, and the range check keeps the value to valid TCP
    // ports, 0 included.
    if (!portOk || options.port < 0 || options.port > 65535) {
        std::fprintf(stderr, "pellucor-site: bad port: %s\n", qPrintable(parser.value(portOption)));
        return 64;
    }
    options.versionText = parser.value(versionOption);
    options.mediaDir = parser.value(mediaOption);
    // Running by hand turns on logging and keep-alive, which SiteOptions leaves off by default.
    options.logRequests = true;
    options.keepAlive = true;

    SiteServer server(options);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "pellucor-site: %s\n", qPrintable(error));
        return 1;
    }
    // Printed after start, so with --port 0 it shows the port that was actually bound.
    std::printf("listening on %s\n", qPrintable(server.baseUrl()));
    std::fflush(stdout);
    return app.exec();
}
