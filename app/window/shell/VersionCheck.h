#pragma once

#include "config/Config.h"

#include <QString>

namespace pellucor {

// What the start-up check makes of the version file's text.
enum class VersionOutcome {
    Unavailable, // empty answer or failed fetch: warn, then end
    Current, // the program's own version: unlock extraction
    Different, // anything else, an older text or an error page too: a newer version is announced
};

inline QString programVersion()
{
    return QStringLiteral(PELLUCOR_VERSION_TEXT);
}

// Compares the whole answer, exactly: "V1.0\n" or "v1.0" count as newer.
VersionOutcome classifyVersionAnswer(const QString& answer);

// The text of the box that announces a newer version: the answer as it came,
// up to 1,000 characters, then "..".
QString newerVersionMessage(const QString& answer);

} // namespace pellucor
