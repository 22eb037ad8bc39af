#include "GetBody.h"

#include "TextDecoding.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

namespace {

struct ReplyDeleter
{
    void operator()(QNetworkReply* reply) const
    {
        reply->disconnect();
        if (reply->isRunning())
            reply->abort();
        delete reply;
    }
};

QString sizeText(qint64 bytes)
{
    return QString::number(bytes / (1024 * 1024)) + u" MiB"_s;
}

} // namespace

FetchResult GetBody(QNetworkAccessManager& network, const QString& url, const FetchLimits& limits)
{
    const QUrl address(url);
    if (!address.isValid())
        return {false, {}, u"invalid address: "_s + address.errorString(), 0};
    const QString scheme = address.scheme().toLower();
    if (scheme != u"http"_s && scheme != u"https"_s)
        return {false, {}, u"not an http or https address: "_s + url, 0};

    QNetworkRequest request(address);
    request.setRawHeader("If-Modified-Since", "0");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);

    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(network.get(request));
    QEventLoop loop;
    QTimer idle;
    QTimer overall;
    idle.setSingleShot(true);
    overall.setSingleShot(true);
    QString failure;

    auto fail = [&](const QString& why) {
        if (failure.isEmpty())
            failure = why;
        reply->abort();
    };
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &idle, [&](qint64 received, qint64 total) {
        idle.start();
        if (received > limits.maxBytes || total > limits.maxBytes)
            fail(u"the page is larger than "_s + sizeText(limits.maxBytes));
    });
    QObject::connect(&idle, &QTimer::timeout, &loop, [&] {
        fail(u"no data from the server for %1 s"_s.arg(limits.inactivity.count() / 1000.0));
    });
    QObject::connect(&overall, &QTimer::timeout, &loop, [&] {
        fail(u"the page did not arrive within %1 s"_s.arg(limits.overall.count() / 1000.0));
    });
    idle.start(limits.inactivity);
    overall.start(limits.overall);

    if (!reply->isFinished())
        loop.exec();

    FetchResult result;
    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!failure.isEmpty()) {
        result.error = failure;
        return result;
    }
    // An error status still carries a page; only a transport failure has none.
    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError && (result.httpStatus == 0 || error < QNetworkReply::ContentAccessDenied)) {
        result.error = reply->errorString();
        return result;
    }
    const QByteArray body = reply->readAll();
    if (body.size() > limits.maxBytes) {
        result.error = u"the page is larger than "_s + sizeText(limits.maxBytes);
        return result;
    }
    result.ok = true;
    result.text = decodeBody(body, charsetFromContentType(reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()));
    return result;
}

} // namespace pellucor
