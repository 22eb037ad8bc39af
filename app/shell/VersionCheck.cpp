#include "VersionCheck.h"

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

VersionOutcome classifyVersionAnswer(const QString& answer)
{
    if (answer.isEmpty())
        return VersionOutcome::Unavailable;
    if (answer == programVersion())
        return VersionOutcome::Current;
    return VersionOutcome::Newer;
}

QString newerVersionMessage(const QString& answer)
{
    return u"发现最新版本!["_s + answer + u"]\r\n \r\n是否到官方网站下载"_s;
}

} // namespace pellucor
