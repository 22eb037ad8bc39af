#pragma once

#include "net/HttpFetch.h"

#include <QString>

namespace pellucor {

class Transport;

// A page's text, whatever its HTTP status; or why no page came.
struct FetchResult
{
    QString text; // empty on failure
    int httpStatus = 0;
    FetchFailure failure = FetchFailure::None;
    QString error; // why the fetch failed, in English

    bool ok() const { return failure == FetchFailure::None; }
};

// Fetches the text at `url` and returns it, whatever the HTTP status, decoded by
// the charset the response declares. Waits in a nested event loop, so window
// events keep being handled while the page arrives.
FetchResult GetBody(Transport& transport, const QString& url, const FetchLimits& limits = {});

} // namespace pellucor
