/*
 * Derives the program's addresses from its host names: the video page prefix, the version file's
 * URL, and the set compiled into the build.
 */
#include "shell/Addresses.h"

#include "config/Config.h"

#include "extract/PageAddress.h"

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

QString Addresses::photoPagePrefix() const
{
    return pellucor::photoPagePrefix(siteHost);
}

QString Addresses::versionFileUrl() const
{
    return u"http://"_s + updateHost + u"/quorbenjc/dmvt/jc.txt"_s;
}

Addresses Addresses::builtIn()
{
    // The update host and the forum come from build-time macros, in the order of the struct's
    // fields.
    return {builtInSiteHost(), QStringLiteral(PELLUCOR_UPDATE_HOST), QStringLiteral(PELLUCOR_FORUM_URL)};
}

} // namespace pellucor
