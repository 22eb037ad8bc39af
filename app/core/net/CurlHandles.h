#pragma once

// What Transport and Transfer keep of libcurl: for their two files only.

#include "net/Transfer.h"
#include "net/Transport.h"

#include <QSocketNotifier>

#include <curl/curl.h>

#include <chrono>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace pellucor {

struct Transport::Curl
{
    struct Watch
    {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    CURLM* multi = nullptr;
    std::unordered_map<curl_socket_t, Watch> sockets;
    QList<Transfer*> transfers; // every transfer that has not been deleted
    std::unordered_set<CURL*> added; // the handles in the multi handle
};

struct Transfer::Handle
{
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char error[CURL_ERROR_SIZE] = {};
    // The transfer's limits, to tell which one ended it.
    std::chrono::milliseconds connectLimit{0};
    std::chrono::milliseconds overallLimit{0};
    qint64 slowBytes = 0;
    std::chrono::seconds slowPeriod{0};
    // What our own checks found inside curl's callbacks: curl then only
    // reports that a callback refused.
    std::optional<FetchError> refused;

    ~Handle()
    {
        if (easy)
            curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
};

} // namespace pellucor
