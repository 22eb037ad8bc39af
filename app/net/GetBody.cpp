#include "net/GetBody.h"

#include "net/TextDecoding.h"

namespace pellucor {

FetchResult GetBody(Transport& transport, const QString& url, const FetchLimits& limits)
{
    const FetchedBytes fetched = fetchBytes(transport, url, "0", limits);
    if (!fetched.ok)
        return {false, {}, fetched.error, fetched.httpStatus, fetched.failure};
    return {true, decodeBody(fetched.body, charsetFromContentType(fetched.contentType)), {}, fetched.httpStatus};
}

} // namespace pellucor
