#include "net/GetBody.h"

#include "net/TextDecoding.h"

namespace pellucor {

namespace {

// The one header the request sets: "If-Modified-Since: 0", changed at any time
// at all, so that no cache on the way answers for the server.
const QByteArray ModifiedSinceAnyTime = "0";

} // namespace

FetchResult GetBody(Transport& transport, const QString& url, const FetchLimits& limits)
{
    const FetchedBytes fetched = fetchBytes(transport, url, ModifiedSinceAnyTime, limits);
    FetchResult result;
    result.httpStatus = fetched.httpStatus;
    result.failure = fetched.failure;
    result.error = fetched.error;
    if (fetched.ok())
        result.text = decodeBody(fetched.body, charsetFromContentType(fetched.contentType));
    return result;
}

} // namespace pellucor
