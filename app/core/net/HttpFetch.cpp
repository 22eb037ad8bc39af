/*
 * Tells which addresses are fetchable web addresses and runs one GET through a Transport while the
 * caller waits. fetchBytes turns FetchLimits into a TransferRequest and starts the transfer. It
 * then spins a local event loop until the transfer emits finished, and returns either the
 * transfer's error or its status, content type and body.
 */
#include "net/HttpFetch.h"

#include "net/Transport.h"

#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"http"_s || scheme == u"https"_s;
}

bool isFetchableAddress(const QUrl& url)
{
    return url.isValid() && isWebAddress(url) && !url.host().isEmpty();
}

Result<Response, FetchError> fetchBytes(Transport& transport,
                                        const QString& url,
                                        const QByteArray& ifModifiedSince,
                                        const FetchLimits& limits,
                                        QEventLoop::ProcessEventsFlags flags)
{
    TransferRequest request;
    request.url = QUrl(url);
    if (!ifModifiedSince.isNull())
        request.headers.append("If-Modified-Since: " + ifModifiedSince);
    request.connectLimit = limits.inactivity;
    request.overallLimit = limits.overall;
    // curl counts whole seconds.
    request.slowPeriod = std::max(std::chrono::seconds(1), std::chrono::ceil<std::chrono::seconds>(limits.inactivity));
    // With one byte per slow period, the transfer counts as too slow only when nothing arrives for
    // the whole period; an inactivity of 1500 ms gives a 2 s period.
    request.slowBytes = 1;
    request.maxBytes = limits.maxBytes;

    const std::unique_ptr<Transfer> transfer = transport.start(request);
    // A transfer that is already finished when start returns is not waited for, since this loop
    // quits only on finished.
    if (!transfer->isFinished()) {
        // A box opened meanwhile runs its own loop above this one, so the
        // transfer may finish long before this loop returns.
        QEventLoop loop;
        QObject::connect(transfer.get(), &Transfer::finished, &loop, &QEventLoop::quit);
        loop.exec(flags);
    }
    if (transfer->failed())
        return Failure{transfer->error()};
    return Response{transfer->status(), transfer->header("content-type"), transfer->takeBody()};
}

} // namespace pellucor
