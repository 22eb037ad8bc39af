/*
 * Maps each FetchFailure to the status line's text from words; None gives an empty string, so a
 * caller can show the result unchanged.
 */
#include "net/FetchFailure.h"

#include "words/Words.h"

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

QString fetchFailureText(FetchFailure failure)
{
    switch (failure) {
    case FetchFailure::None:
        return {};
    case FetchFailure::InvalidAddress:
        return words::InvalidAddress;
    case FetchFailure::NoConnection:
        return words::NoConnection;
    case FetchFailure::NoResponse:
        return words::NoResponse;
    case FetchFailure::TooLarge:
        return words::PageTooLarge;
    case FetchFailure::Incomplete:
        return words::PageIncomplete;
    case FetchFailure::BadRedirect:
        return words::BadRedirect;
    case FetchFailure::BadResponse:
        return words::BadResponse;
    }
    // Reached only by a value outside the named ones, such as one made by a cast, which is shown
    // as no text.
    return {};
}

} // namespace pellucor
