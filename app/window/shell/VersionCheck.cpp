#include "shell/VersionCheck.h"

#include "text/TextCut.h"
#include "words/Words.h"

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

VersionOutcome classifyVersionAnswer(const QString& answer)
{
    if (answer.isEmpty())
        return VersionOutcome::Unavailable;
    if (answer == programVersion())
        return VersionOutcome::Current;
    return VersionOutcome::Different;
}

QString newerVersionMessage(const QString& answer)
{
    // An error page's text is worth showing, but the server may send megabytes,
    // and a box laying them out freezes the window for minutes; a thousand
    // characters take a box some 50 ms.
    return words::NewerVersion.arg(shortened(answer, LongestLaidOut));
}

} // namespace pellucor
