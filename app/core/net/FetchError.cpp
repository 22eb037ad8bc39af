/*
 * Picks the words shown for a fetch failure, using page wording for a page fetch and a more
 * general message otherwise when the address, size, cut-short or redirect went wrong.
 */
#include "net/FetchError.h"

#include "words/Words.h"

namespace pellucor {

QString fetchFailureText(FetchError::Kind kind, FetchContext context)
{
    const bool page = context == FetchContext::Page;
    switch (kind) {
    case FetchError::Kind::InvalidAddress:
        return page ? words::InvalidAddress : words::BadResponse;
    case FetchError::Kind::NoConnection:
        return words::NoConnection;
    case FetchError::Kind::NoResponse:
        return words::NoResponse;
    case FetchError::Kind::TooLarge:
        return page ? words::PageTooLarge : words::BadResponse;
    case FetchError::Kind::Incomplete:
        return page ? words::PageIncomplete : words::ConnectionCut;
    case FetchError::Kind::BadRedirect:
        return page ? words::BadRedirect : words::RedirectedAway;
    case FetchError::Kind::BadResponse:
        return words::BadResponse;
    }
    // Reached only for a kind outside the enumerators, because each named kind returns inside the
    // switch.
    return words::BadResponse;
}

} // namespace pellucor
