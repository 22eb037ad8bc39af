#pragma once

#include <QString>

namespace pellucor {

// Why a fetch brought no page.
enum class FetchFailure {
    None,
    InvalidAddress, // not an http or https address
    NoConnection, // refused, unknown host, no route, a failed handshake
    NoResponse, // silent, closed before a word, or too slow
    TooLarge, // past the size cap
    Incomplete, // the answer was cut short
    BadRedirect, // a redirect loop, or a redirect Qt refuses to follow
    BadResponse, // Qt's own error on an answer, e.g. a body that would not inflate
};

// The short reason the status line gives, in the interface's language; empty
// for None.
QString fetchFailureText(FetchFailure failure);

} // namespace pellucor
