#pragma once

#include "config/Settings.h"
#include "net/FetchError.h"
#include "result/Result.h"

#include <QByteArray>
#include <QEventLoop>
#include <QString>

#include <chrono>

class QUrl;

namespace pellucor {

class Transport;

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
