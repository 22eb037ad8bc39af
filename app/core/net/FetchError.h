#pragma once

#include <QString>

namespace pellucor {

// Why a fetch brought no whole response.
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

// What the failure is being told about: a page (or picture, or version file)
// the program reads, or a file the user downloads. A few kinds read
// differently to the user for each.
enum class FetchContext { Page, Download };

// The short reason, in the interface's language.
QString fetchFailureText(FetchError::Kind kind, FetchContext context = FetchContext::Page);

} // namespace pellucor
