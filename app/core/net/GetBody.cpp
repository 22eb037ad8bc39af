#include "net/GetBody.h"

#include "net/TextDecoding.h"

namespace pellucor {

namespace {

// The one header the request sets: "If-Modified-Since: 0", changed at any time
// at all, so that no cache on the way answers for the server.
const QByteArray ModifiedSinceAnyTime = "0";

} // namespace

Result<FetchedPage, FetchError> GetBody(Transport& transport, const QString& url, const FetchLimits& limits)
{
    const Result<Response, FetchError> fetched = fetchBytes(transport, url, ModifiedSinceAnyTime, limits);
    if (!fetched)
        return Failure{fetched.error()};
    return FetchedPage{decodeBody(fetched->body, charsetFromContentType(fetched->contentType)), fetched->httpStatus};
}

} // namespace pellucor
