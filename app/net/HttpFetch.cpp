#include "HttpFetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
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

QString tooLarge(qint64 limit)
{
    return u"the response is larger than %1 MiB"_s.arg(limit / (1024 * 1024));
}

FetchedBytes failed(FetchFailure failure, const QString& why, int httpStatus = 0)
{
    FetchedBytes result;
    result.failure = failure;
    result.error = why;
    result.httpStatus = httpStatus;
    return result;
}

// What an error Qt ended the reply with means for the user.
FetchFailure failureOf(QNetworkReply::NetworkError error, int httpStatus)
{
    const bool redirected = httpStatus >= 300 && httpStatus < 400;
    switch (error) {
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return FetchFailure::BadRedirect;
    case QNetworkReply::ProtocolUnknownError:
        return redirected ? FetchFailure::BadRedirect : FetchFailure::InvalidAddress;
    case QNetworkReply::TimeoutError:
        return FetchFailure::NoResponse;
    default:
        break;
    }
    if (error >= QNetworkReply::ContentAccessDenied)
        return FetchFailure::BadResponse;
    // A transport failure once the page has begun to arrive cuts it short;
    // before that (a redirect's status is not the page's), nothing came.
    if (httpStatus != 0 && !redirected)
        return FetchFailure::Incomplete;
    return error == QNetworkReply::RemoteHostClosedError ? FetchFailure::NoResponse : FetchFailure::NoConnection;
}

} // namespace

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"http"_s || scheme == u"https"_s;
}

FetchedBytes fetchBytes(QNetworkAccessManager& network,
                        const QString& url,
                        const QByteArray& ifModifiedSince,
                        const FetchLimits& limits,
                        QEventLoop::ProcessEventsFlags flags)
{
    const QUrl address(url);
    if (url.isEmpty() || !address.isValid())
        return failed(FetchFailure::InvalidAddress, u"invalid address: "_s + url);
    if (!isWebAddress(address))
        return failed(FetchFailure::InvalidAddress, u"not an http or https address: "_s + url);

    QNetworkRequest request(address);
    if (!ifModifiedSince.isNull())
        request.setRawHeader("If-Modified-Since", ifModifiedSince);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);

    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(network.get(request));
    QEventLoop loop;
    QTimer idle;
    QTimer overall;
    idle.setSingleShot(true);
    overall.setSingleShot(true);
    QString failure;
    FetchFailure failureKind = FetchFailure::None;
    bool finished = false;

    // The limits apply only while bytes are awaited. A modal box opened during
    // the wait runs its own loop above this one, so the reply can finish long
    // before this loop returns; what arrived whole stays whole.
    auto fail = [&](FetchFailure kind, const QString& why) {
        if (finished)
            return;
        if (failure.isEmpty()) {
            failure = why;
            failureKind = kind;
        }
        reply->abort();
    };
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, [&] {
        finished = true;
        idle.stop();
        overall.stop();
        loop.quit();
    });
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &idle, [&](qint64 received, qint64 total) {
        idle.start();
        if (received > limits.maxBytes || total > limits.maxBytes)
            fail(FetchFailure::TooLarge, tooLarge(limits.maxBytes));
    });
    QObject::connect(&idle, &QTimer::timeout, &loop, [&] {
        fail(FetchFailure::NoResponse, u"no data from the server for %1 s"_s.arg(limits.inactivity.count() / 1000.0));
    });
    QObject::connect(&overall, &QTimer::timeout, &loop, [&] {
        fail(FetchFailure::NoResponse,
             u"the response did not arrive within %1 s"_s.arg(limits.overall.count() / 1000.0));
    });
    idle.start(limits.inactivity);
    overall.start(limits.overall);

    if (!reply->isFinished())
        loop.exec(flags);

    const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!failure.isEmpty())
        return failed(failureKind, failure, httpStatus);
    // A server's error status (404, 500) still carries its page. Qt's own errors
    // carry none, whatever status came before them: a transport failure, a body
    // that would not inflate (Qt's guard against compression bombs), a redirect
    // to a scheme it refuses.
    const QNetworkReply::NetworkError error = reply->error();
    const bool serverStatus = httpStatus >= 400 && error >= QNetworkReply::ContentAccessDenied;
    if (error != QNetworkReply::NoError && !serverStatus)
        return failed(failureOf(error, httpStatus), reply->errorString(), httpStatus);
    FetchedBytes result;
    result.httpStatus = httpStatus;
    result.body = reply->readAll();
    if (result.body.size() > limits.maxBytes)
        return failed(FetchFailure::TooLarge, tooLarge(limits.maxBytes), httpStatus);
    // A connection reset mid-body can end the reply without an error, so the
    // declared length is what tells a cut body. A compressed body's length
    // counts the compressed bytes, and the reply hands out the others.
    const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (declared.isValid() && (encoding.isEmpty() || encoding == "identity") && httpStatus != 204 && httpStatus != 304
        && result.body.size() < declared.toLongLong()) {
        return failed(
            FetchFailure::Incomplete,
            u"the connection closed after %1 of %2 bytes"_s.arg(result.body.size()).arg(declared.toLongLong()),
            httpStatus);
    }
    result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    result.ok = true;
    return result;
}

} // namespace pellucor
