/*
 * Checks that an address is an http or https one, then fetches it through a Transport and waits
 * for its Transfer in a local event loop. FetchLimits become the TransferRequest's connect,
 * overall, slow-transfer and size limits. A failed transfer becomes a FetchedBytes holding the
 * failure, its text and any status; otherwise the status, content type and body are copied out.
 * isFetchableAddress adds the checks for a valid URL with a host.
 */
#include "net/HttpFetch.h"

#include "net/Transport.h"

#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

namespace {

FetchedBytes failed(FetchFailure failure, const QString& why, int httpStatus = 0)
{
    FetchedBytes result;
    result.failure = failure;
    result.error = why;
    result.httpStatus = httpStatus;
    return result;
}

} // namespace

bool isWebAddress(const QUrl& url)
{
    // Lowercased first, so "HTTPS" passes as well as "https".
    const QString scheme = url.scheme().toLower();
    return scheme == u"http"_s || scheme == u"https"_s;
}

bool isFetchableAddress(const QUrl& url)
{
    return url.isValid() && isWebAddress(url) && !url.host().isEmpty();
}

FetchedBytes fetchBytes(Transport& transport,
                        const QString& url,
                        const QByteArray& ifModifiedSince,
                        const FetchLimits& limits,
                        QEventLoop::ProcessEventsFlags flags)
{
    const QUrl address(url);
    // Both cases fail as InvalidAddress and keep the address in the text.
    if (url.isEmpty() || !address.isValid())
        return failed(FetchFailure::InvalidAddress, u"invalid address: "_s + url);
    if (!isWebAddress(address))
        return failed(FetchFailure::InvalidAddress, u"not an http or https address: "_s + url);

    TransferRequest request;
    request.url = address;
    // A null value sends no header at all; any other one, such as GetBody's "0", is sent as given.
    if (!ifModifiedSince.isNull())
        request.headers.append("If-Modified-Since: " + ifModifiedSince);
    request.connectLimit = limits.inactivity;
    request.overallLimit = limits.overall;
    // curl counts whole seconds.
    request.slowPeriod = std::max(std::chrono::seconds(1), std::chrono::ceil<std::chrono::seconds>(limits.inactivity));
    // One byte per period is the least asked for, over a period of the inactivity limit rounded up
    // to whole seconds with a floor of one: 1 500 ms gives 2 s, 0 gives 1 s.
    request.slowBytes = 1;
    request.maxBytes = limits.maxBytes;

    const std::unique_ptr<Transfer> transfer = transport.start(request);
    // The transfer can already be over when start returns; a loop started then would wait for a
    // finished signal that was already sent, and never quit.
    if (!transfer->isFinished()) {
        // A box opened meanwhile runs its own loop above this one, so the
        // transfer may finish long before this loop returns.
        QEventLoop loop;
        QObject::connect(transfer.get(), &Transfer::finished, &loop, &QEventLoop::quit);
        loop.exec(flags);
    }
    // The status goes with the failure, so an error answer's code is still reported; no body is
    // returned.
    if (transfer->failure() != FetchFailure::None)
        return failed(transfer->failure(), transfer->errorString(), transfer->status());
    FetchedBytes result;
    result.httpStatus = transfer->status();
    result.contentType = transfer->header("content-type");
    // Moved out before the transfer is destroyed on return.
    result.body = transfer->takeBody();
    return result;
}

} // namespace pellucor
