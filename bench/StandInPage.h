#pragma once

#include <QString>

namespace pellucor::bench {

// The host the stand-in page's addresses use, and the address prefix the rule
// is given for it.
inline constexpr char16_t StandInPrefix[] = u"http://www.kuaishou.com/i/photo";

// A video page of about `targetBytes` bytes of UTF-8, laid out as the site's
// are: scripts and navigation ahead, the author block about a third in, then
// comments and recommendations, the video tag late, a short footer. The padding
// is ordinary markup with CR LF line ends and carries none of the markers the
// cut looks for, so every marker is found exactly where a real page has it.
QString standInPage(qsizetype targetBytes);

} // namespace pellucor::bench
