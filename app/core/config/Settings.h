#pragma once

#include <QString>

#include <chrono>

namespace pellucor {

// How long a fetch may take, and how much it may bring.
struct FetchLimits
{
    // A server that sends nothing for this long fails the fetch; so does one
    // that cannot be reached in this time.
    std::chrono::milliseconds inactivity{30'000};
    // A server that trickles bytes fails the fetch after this long in all.
    std::chrono::milliseconds overall{120'000};
    // A larger body fails the fetch instead of filling memory.
    qint64 maxBytes = 32 * 1024 * 1024;
};

// How the program's one HTTP client presents itself and reaches servers.
struct NetworkSettings
{
    QString userAgent = QStringLiteral("Mozilla/5.0");
};

// The program's settings, in one place: what the build fixed (builtIn()), and
// what a test or a later option changes on a copy before handing it on. The
// window gets them from its services, the command line from its main().
struct Settings
{
    QString siteHost; // the video site's host, lower case, may carry a port
    QString updateHost; // the vendor's update server, which holds the version file
    QString forumUrl; // the vendor's forum
    NetworkSettings network;
    FetchLimits pageLimits; // a video page, and the version file
    FetchLimits pictureLimits{std::chrono::seconds(20), std::chrono::seconds(60), 32 * 1024 * 1024};

    // Every video page address starts with this.
    QString photoPagePrefix() const;
    QString versionFileUrl() const;

    static Settings builtIn();
};

// Every video page address of the site at `siteHost` starts with this.
QString photoPagePrefix(const QString& siteHost);

// What the program keeps between runs, in its settings file (Pellucor.conf),
// each under its named key.
namespace kept {
// The folder a video was last saved into, which the save dialog offers next.
QString downloadFolder();
void setDownloadFolder(const QString& folder);
} // namespace kept

} // namespace pellucor
