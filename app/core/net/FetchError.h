#pragma once

#include <QString>

namespace pellucor {

// Why a fetch brought no whole response. The words the user reads are
// chosen where it is shown (words/FailureText.h).
struct FetchError
{
    enum class Kind {
        InvalidAddress, // not an http or https address with a host
        NoConnection, // refused, unknown host, no route, a failed handshake
        NoResponse, // silent, closed before a word, or too slow
        TooLarge, // past the size cap
        Incomplete, // the answer was cut short
        BadRedirect, // a redirect loop, or to an address that is not fetched
        BadResponse, // an answer that breaks HTTP's rules or the program's
    };

    Kind kind = Kind::BadResponse;
    QString detail; // in English, for logs and scripts
    int httpStatus = 0; // the answer's status, when one had come
};

} // namespace pellucor
