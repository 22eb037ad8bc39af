#include "shell/VersionCheck.h"

#include "extract/Labels.h"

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
    return u"发现最新版本!["_s + shortened(answer, 1000) + u"]\r\n \r\n是否到官方网站下载"_s;
}

} // namespace pellucor
