#pragma once

#include "FetchFailure.h"

#include <QByteArray>
#include <QEventLoop>
#include <QString>

#include <chrono>

class QNetworkAccessManager;
class QUrl;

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

struct FetchedBytes
{
    bool ok = false; // a response arrived whole, whatever its status
    QByteArray body;
    QByteArray contentType;
    int httpStatus = 0;
    QString error; // why no response arrived
    FetchFailure failure = FetchFailure::None;
};

// Whether `url` is an http or https address, the only kind the program fetches:
// a page must never make it read a local file or hand an address to another
// kind of handler.
bool isWebAddress(const QUrl& url);

// GETs an http or https address and waits for the whole response in a nested
// event loop run with `flags`. Redirects are followed.
FetchedBytes fetchBytes(QNetworkAccessManager& network,
                        const QString& url,
                        const QByteArray& ifModifiedSince,
                        const FetchLimits& limits,
                        QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

} // namespace pellucor
