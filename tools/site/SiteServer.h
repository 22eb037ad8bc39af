#pragma once

#include "config/Config.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace pellucor {

// The folder of the sample videos in the source tree.
QString defaultSiteMediaDir();

struct SiteOptions
{
    QString versionText = QStringLiteral(PELLUCOR_VERSION_TEXT); // the program's own
    QString host = QStringLiteral("127.0.0.1");
    int port = 8790; // 0: any free port
    QString mediaDir = defaultSiteMediaDir(); // holds video1.mp4 to video6.mp4
    bool logRequests = false; // one line on stdout per request
    // Keep connections open for further requests, as real servers do. Off, each
    // connection serves one request, so that stop() need not wait for idle ones.
    bool keepAlive = false;
};

// A loopback stand-in for the video site, the vendor's update server and its
// forum. It answers on its own threads, so a test can drive Qt clients in its
// main thread against it.
class SiteServer
{
public:
    explicit SiteServer(SiteOptions options);
    ~SiteServer();
    SiteServer(const SiteServer&) = delete;
    SiteServer& operator=(const SiteServer&) = delete;

    // Draws the pictures, reads the videos and starts listening. On failure
    // returns false and says why in `error`.
    bool start(QString* error = nullptr);
    // Ends any delayed answers early and waits for the server threads.
    void stop();

    int port() const; // the bound port once started
    QString baseUrl() const; // "http://127.0.0.1:PORT"
    QString url(const QString& path) const { return baseUrl() + path; }

    // The body of the version file; may be changed while serving.
    void setVersionText(const QString& text);
    QString versionText() const;

    static QByteArray pagePath(int id); // "/i/photo/ID"
    static QByteArray versionFilePath();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace pellucor
