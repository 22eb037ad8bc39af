#pragma once

// What Transport and Transfer keep of libcurl: for their two files only.

#include "net/Transfer.h"
#include "net/Transport.h"

#include <curl/curl.h>

#include <chrono>
#include <optional>

namespace pellucor {

// What is running, and on which sockets, is curl's to know: the multi handle
// holds every transfer from its start to its end, and keeps with each socket
// what is watched on it (curl_multi_assign).
struct Transport::Curl
{
    CURLM* multi = nullptr; // none when curl could not make one: every start fails
    QList<Transfer*> transfers; // every transfer that has not been deleted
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
