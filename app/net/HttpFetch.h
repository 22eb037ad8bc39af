#pragma once

#include "net/FetchError.h"
#include "result/Result.h"

#include <QByteArray>
#include <QEventLoop>
#include <QString>

#include <chrono>

class QUrl;

namespace pellucor {

class Transport;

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

// A response that arrived whole, whatever its status.
struct Response
{
    int httpStatus = 0;
    QByteArray contentType;
    QByteArray body;
};

// Whether `url` is an http or https address, the only kind the program fetches:
// a page must never make it read a local file or hand an address to another
// kind of handler.
bool isWebAddress(const QUrl& url);

// Whether `url` is a valid web address with a host: one the transport fetches.
bool isFetchableAddress(const QUrl& url);

// Whether `status` says the server sent what was asked for.
inline bool isSuccessStatus(int status)
{
    return status >= 200 && status <= 299;
}

// GETs an http or https address and waits for the whole response in a nested
// event loop run with `flags`. Redirects are followed; the body is decoded from
// whatever compression the server chose.
Result<Response, FetchError> fetchBytes(Transport& transport,
                                        const QString& url,
                                        const QByteArray& ifModifiedSince,
                                        const FetchLimits& limits,
                                        QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

} // namespace pellucor
