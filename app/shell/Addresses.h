#pragma once

#include <QString>

namespace pellucor {

// The program's fixed addresses: the video site, the vendor's update server and
// forum. Built in at compile time; tests point a copy at loopback.
struct Addresses
{
    QString siteHost; // lower case, may carry a port
    QString updateHost;
    QString forumUrl;

    // Every video page address starts with this.
    QString photoPagePrefix() const;
    QString versionFileUrl() const;

    static Addresses builtIn();
};

} // namespace pellucor
