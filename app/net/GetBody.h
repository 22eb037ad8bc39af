#pragma once

#include <QString>

#include <chrono>

class QNetworkAccessManager;

namespace pellucor {

struct FetchLimits
{
    // A server that sends nothing for this long fails the fetch.
    std::chrono::milliseconds inactivity{30'000};
    // A server that trickles bytes fails the fetch after this long in all.
    std::chrono::milliseconds overall{120'000};
    // A larger body fails the fetch instead of filling memory.
    qint64 maxBytes = 32 * 1024 * 1024;
};

struct FetchResult
{
    bool ok = false;
    QString text; // the body, whatever the HTTP status; empty on failure
    QString error; // why the fetch failed; empty on success
    int httpStatus = 0;
};

// Fetches the text at `url` with an HTTP GET and returns it, whatever the
// status. Waits in a nested event loop, so window events keep being handled
// while the page arrives. Only http and https addresses are fetched.
FetchResult GetBody(QNetworkAccessManager& network, const QString& url, const FetchLimits& limits = {});

} // namespace pellucor
