#pragma once

#include "net/HttpFetch.h"

#include <QString>

namespace pellucor {

class Transport;

// A page's text, whatever its HTTP status.
struct FetchedPage
{
    QString text;
    int httpStatus = 0;
};

// Fetches the text at `url` and returns it, whatever the HTTP status, decoded by
// the charset the response declares. Waits in a nested event loop, so window
// events keep being handled while the page arrives.
Result<FetchedPage, FetchError> GetBody(Transport& transport, const QString& url, const FetchLimits& limits = {});

} // namespace pellucor
