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

// `typed`, read as a browser reads it, when that is an http or https address
// with a host; else an empty QUrl. Only such an address is handed to the
// desktop's opener, which would open a local file or another scheme's handler.
QUrl webPageUrl(const QString& typed);

// The video site's host, built in (lower case, may carry a port).
QString builtInSiteHost();
// Every video page address of the site at `siteHost` starts with this.
QString photoPagePrefix(const QString& siteHost);

} // namespace pellucor
