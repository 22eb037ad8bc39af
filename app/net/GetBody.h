#pragma once

#include "net/HttpFetch.h"

#include <QString>

namespace pellucor {

class Transport;

struct FetchResult
{
    bool ok = false;
    QString text; // the body, whatever the HTTP status; empty on failure
    QString error; // why the fetch failed; empty on success
    int httpStatus = 0;
    FetchFailure failure = FetchFailure::None;
};

// Fetches the text at `url` and returns it, whatever the HTTP status, decoded by
// the charset the response declares. Waits in a nested event loop, so window
// events keep being handled while the page arrives.
FetchResult GetBody(Transport& transport, const QString& url, const FetchLimits& limits = {});

} // namespace pellucor
