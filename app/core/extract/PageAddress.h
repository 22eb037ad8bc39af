#pragma once

#include "result/Result.h"

#include <QString>
#include <QUrl>

namespace pellucor {

// The outcome of the page address rule: accepted, or refused with the status
// line message of the first check that failed.
using AddressVerdict = Result<>;

// The address rule applied to the text of the address box, exactly as typed.
AddressVerdict checkPageAddressText(const QString& text, const QString& photoPagePrefix);

// `typed` as a browser reads an address (the WHATWG URL rules): C0 controls
// and spaces at either end removed, tabs and line breaks inside removed. What
// is fetched or launched is read so; the address rule sees the text as typed.
QString browserAddressText(const QString& typed);

// The page address inside `typed`, which the address rule accepted: what a
// share button copies is a sentence around the link ("作品 http://... 快来看").
// It is the first run of `typed` that holds `photoPagePrefix` and only
// characters an address may hold unescaped (RFC 3986), from its scheme on: white
// space of any width, line breaks, Chinese text and punctuation end it, and
// a comma or semicolon before another web scheme ends it as a second link
// does. What a link finder leaves to the sentence is left out at its end:
// ".,;:!?'\"", and a ")" that opens nowhere in it. A run with no scheme of its
// own (an address broken over lines before its prefix) gives way to the whole
// text read as a browser reads it; so does a text without the prefix.
QString pageAddressText(const QString& typed, const QString& photoPagePrefix);

// The page's identifier in a page address: what follows the first photo page
// prefix, without a leading slash, up to a query or fragment. Empty without
// the prefix.
QString pageIdentifier(const QString& pageAddress, const QString& photoPagePrefix);

// `typed`, read as a browser reads it, when that is an http or https address
// with a host; else an empty QUrl. Only such an address is handed to the
// desktop's opener, which would open a local file or another scheme's handler.
QUrl webPageUrl(const QString& typed);

} // namespace pellucor
