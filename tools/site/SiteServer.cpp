/*
 * Serves the sample site over HTTP with cpp-httplib, answering on threads other than the caller's.
 * start reads the videos and draws the pictures into an asset map, binds the socket, then runs
 * listen_after_bind on its own thread. stop wakes any delayed answers, stops the server and joins
 * that thread. Routes map the page, slowed and GBK page, asset, version file, forum, empty and
 * status paths onto the SitePages builders. versionText and stopping share one mutex, which pause
 * also waits on through its condition variable.
 */
#include "site/SiteServer.h"

#include "site/SitePages.h"
#include "site/SitePictures.h"

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QStringEncoder>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

QString defaultSiteMediaDir()
{
    return QStringLiteral(PELLUCOR_SITE_MEDIA_DIR);
}

namespace {

// Requested delays longer than this, 120 seconds, are cut down to it.
constexpr int MaxDelayMs = 120'000;
constexpr char HtmlUtf8[] = "text/html; charset=utf-8";

struct Asset
{
    std::string body;
    std::string type;
};

std::string bytes(const QString& text)
{
    return text.toUtf8().toStdString();
}

// Gives -1 for empty text, for text that is not a number and for numbers too large for an int.
// Callers treat -1 as no delay, or as an id that has no page.
int toInt(const std::string& text)
{
    bool ok = false;
    const int value = QByteArray::fromStdString(text).toInt(&ok);
    return ok ? value : -1;
}

// Replaces the library's default, which also sets SO_REUSEPORT and so lets a
// second server share a busy port and take half of its requests. TCP_NODELAY,
// inherited by the accepted sockets, keeps an answer written in parts from
// stalling on delayed acknowledgements.
void listenSocketOptions(socket_t sock)
{
    const int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
}

} // namespace

struct SiteServer::Impl
{
    // versionText is copied out of the const options so that setVersionText can change it later
    // under the mutex.
    explicit Impl(SiteOptions o)
        : options(std::move(o))
        , versionText(options.versionText)
    {
    }

    bool loadAssets(QString* error);
    void addRoutes();
    QString baseUrl() const { return u"http://%1:%2"_s.arg(options.host).arg(port); }
    void servePage(httplib::Response& res, int id, bool gbk, int delayMs);
    void sendError(httplib::Response& res, int status) const;
    void pause(int ms);
    void log(const httplib::Request& req, const httplib::Response& res);

    const SiteOptions options;
    httplib::Server server;
    std::thread thread;
    std::atomic<bool> listenEnded = false;
    int port = 0;
    std::map<std::string, Asset> assets; // by path; filled before serving, only read after

    mutable std::mutex mutex; // guards versionText and stopping
    std::condition_variable stopped;
    QString versionText;
    bool stopping = false;
    std::mutex logMutex;
};

bool SiteServer::Impl::loadAssets(QString* error)
{
    for (const SampleVideo& video : sampleVideos()) {
        // Each sample needs its own file, video1.mp4 to video6.mp4, which is read whole into
        // memory.
        const QString fileName = QDir(options.mediaDir).filePath(u"video%1.mp4"_s.arg(video.id));
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = u"cannot read %1: %2"_s.arg(fileName, file.errorString());
            return false;
        }
        // The key is the same path the pages link to, so the asset route finds the file by the
        // request's path.
        assets[bytes(video.videoPath())] = {file.readAll().toStdString(), "video/mp4"};

        const QByteArray poster = drawPoster(video.id);
        const QByteArray avatar = drawAvatar(video.id, video.pngAvatar);
        // A single check covers both pictures. A failing encoder leaves the map partly filled, and
        // start reports the failure.
        if (poster.isEmpty() || avatar.isEmpty()) {
            *error = u"cannot encode the sample pictures (is the Qt JPEG plugin installed?)"_s;
            return false;
        }
        assets[bytes(video.posterPath())] = {poster.toStdString(), "image/jpeg"};
        assets[bytes(video.avatarPath())] = {avatar.toStdString(), video.pngAvatar ? "image/png" : "image/jpeg"};
    }
    return true;
}

void SiteServer::Impl::addRoutes()
{
    using httplib::Request;
    using httplib::Response;

    server.Get(R"(/i/photo/(\d+))", [this](const Request& req, Response& res) {
        // Without a delay parameter, toInt("") gives -1 and the page is sent at once.
        servePage(res, toInt(req.matches[1]), false, toInt(req.get_param_value("delay")));
    });
    server.Get(R"(/slow/i/photo/(\d+))", [this](const Request& req, Response& res) {
        servePage(res, toInt(req.matches[1]), false, toInt(req.get_param_value("ms")));
    });
    server.Get(R"(/gbk/i/photo/(\d+))",
               [this](const Request& req, Response& res) { servePage(res, toInt(req.matches[1]), true, 0); });

    server.Get(R"(/(img|video)/.+)", [this](const Request& req, Response& res) {
        // The lookup is by exact path. Any other path under /img or /video gets a 404 page.
        const auto found = assets.find(req.path);
        if (found == assets.end())
            return sendError(res, 404);
        // The library answers Range requests from the body, but only says so
        // to HEAD requests; players look for it on the GET answer.
        res.set_header("Accept-Ranges", "bytes");
        res.set_content(found->second.body, found->second.type.c_str());
    });

    server.Get(SiteServer::versionFilePath().constData(), [this](const Request&, Response& res) {
        // Locked because setVersionText may run on another thread while requests are being
        // answered.
        std::lock_guard lock(mutex);
        res.set_content(bytes(versionText), "text/plain");
    });

    // Matches both "/bbs" and "/bbs/".
    server.Get(R"(/bbs/?)",
               [this](const Request&, Response& res) { res.set_content(bytes(forumPageHtml(baseUrl())), HtmlUtf8); });

    server.Get("/empty", [](const Request&, Response& res) { res.set_content(std::string(), HtmlUtf8); });

    server.Get(R"(/status/(\d+))", [this](const Request& req, Response& res) {
        // /status/418 answers 418 with a "418 Error" page. /status/700 falls outside 200 to 599
        // and gets a 404 page. 204 and 304 are sent without a body.
        const int status = toInt(req.matches[1]);
        if (status < 200 || status > 599)
            return sendError(res, 404);
        res.status = status;
        if (status != 204 && status != 304)
            res.set_content(bytes(errorPageHtml(status)), HtmlUtf8);
    });

    // Whatever else fails (unknown paths, unsatisfiable ranges) still gets a page.
    server.set_error_handler([](const Request&, Response& res) {
        // Only fills in a body when none is set, so the pages from sendError and /status stay as
        // they are.
        if (res.body.empty())
            res.set_content(bytes(errorPageHtml(res.status)), HtmlUtf8);
    });

    if (options.logRequests)
        server.set_logger([this](const Request& req, const Response& res) { log(req, res); });
}

void SiteServer::Impl::servePage(httplib::Response& res, int id, bool gbk, int delayMs)
{
    // The wait comes before the id check, so unknown ids wait as well. A delay of 500000 waits
    // 120000 ms.
    if (delayMs > 0)
        pause(std::min(delayMs, MaxDelayMs));

    // Checked before the lookup, because id 7 is not in the sample table.
    if (id == PlainPageId)
        return res.set_content(bytes(plainPageHtml(baseUrl())), HtmlUtf8);
    const SampleVideo* video = findSampleVideo(id);
    if (!video)
        return sendError(res, 404);
    if (!gbk)
        return res.set_content(bytes(videoPageHtml(*video, baseUrl(), u"utf-8")), HtmlUtf8);

    QStringEncoder encoder("GBK");
    // When Qt cannot provide a GBK encoder, the answer is 500 rather than a mislabelled page.
    if (!encoder.isValid())
        return sendError(res, 500);
    // The page is built with a gbk meta tag and then encoded, so the declared and the actual
    // charset agree.
    const QByteArray encoded = encoder.encode(videoPageHtml(*video, baseUrl(), u"gbk"));
    res.set_content(encoded.toStdString(), "text/html; charset=GBK");
}

void SiteServer::Impl::sendError(httplib::Response& res, int status) const
{
    res.status = status;
    res.set_content(bytes(errorPageHtml(status)), HtmlUtf8);
}

// Waits like a slow site, but gives up at once when the server stops, so that
// stopping never hangs on a delayed answer.
void SiteServer::Impl::pause(int ms)
{
    std::unique_lock lock(mutex);
    // The predicate is checked before waiting and on every wake-up. Once stopping is set, any
    // later pause returns at once.
    stopped.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
}

void SiteServer::Impl::log(const httplib::Request& req, const httplib::Response& res)
{
    // Handler threads log at the same time, and the mutex keeps each line whole. Flushing makes
    // each line show up at once when stdout is a pipe.
    std::lock_guard lock(logMutex);
    std::printf("%s %s %d %zu\n", req.method.c_str(), req.target.c_str(), res.status, res.body.size());
    std::fflush(stdout);
}

SiteServer::SiteServer(SiteOptions options)
    : d(std::make_unique<Impl>(std::move(options)))
{
    d->server.set_socket_options(listenSocketOptions);
    // Without keep-alive, one request per connection: an idle kept-alive
    // connection holds its server thread, and so stop(), until the keep-alive
    // timeout runs out.
    if (!d->options.keepAlive)
        d->server.set_keep_alive_max_count(1);
    // Applies whether keepAlive is on or off.
    d->server.set_keep_alive_timeout(1);
    d->addRoutes();
}

SiteServer::~SiteServer()
{
    stop();
}

bool SiteServer::start(QString* error)
{
    QString why;
    auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    // listenEnded stays true after a run, so a server that has been stopped cannot be started
    // again.
    if (d->thread.joinable() || d->listenEnded)
        return fail(u"the server was started before"_s);
    if (!d->loadAssets(&why))
        return fail(why);

    const std::string host = d->options.host.toStdString();
    if (d->options.port == 0)
        d->port = d->server.bind_to_any_port(host);
    else if (d->server.bind_to_port(host, d->options.port))
        d->port = d->options.port;
    else
        d->port = -1;
    if (d->port <= 0)
        return fail(u"cannot listen on %1:%2"_s.arg(d->options.host).arg(d->options.port));

    d->thread = std::thread([this] {
        d->server.listen_after_bind();
        // Also set when listening fails at once, which ends the wait loop below.
        d->listenEnded = true;
    });
    // stop() has no effect on a server that is not yet accepting; wait for it.
    while (!d->server.is_running() && !d->listenEnded)
        std::this_thread::yield();
    return true;
}

void SiteServer::stop()
{
    {
        std::lock_guard lock(d->mutex);
        // Set under the mutex before notifying, so a pause between its predicate check and its
        // wait cannot miss the change.
        d->stopping = true;
    }
    d->stopped.notify_all();
    d->server.stop();
    // Only a started server has a thread to join, so destruction after no start or a failed start,
    // or a second stop, returns here.
    if (d->thread.joinable())
        d->thread.join();
}

int SiteServer::port() const
{
    // Stays 0 before start and becomes -1 after a failed bind.
    return d->port;
}

QString SiteServer::baseUrl() const
{
    return d->baseUrl();
}

void SiteServer::setVersionText(const QString& text)
{
    std::lock_guard lock(d->mutex);
    d->versionText = text;
}

QString SiteServer::versionText() const
{
    std::lock_guard lock(d->mutex);
    return d->versionText;
}

QByteArray SiteServer::pagePath(int id)
{
    return photoPagePath(id).toUtf8();
}

QByteArray SiteServer::versionFilePath()
{
    return QByteArrayLiteral("/quorbenjc/dmvt/jc.txt");
}

} // namespace pellucor
