#include "Addresses.h"

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

QString Addresses::photoPagePrefix() const
{
    return u"http://"_s + siteHost + u"/i/photo"_s;
}

QString Addresses::versionFileUrl() const
{
    return u"http://"_s + updateHost + u"/quorbenjc/dmvt/jc.txt"_s;
}

Addresses Addresses::builtIn()
{
    return {
        QStringLiteral(PELLUCOR_SITE_HOST), QStringLiteral(PELLUCOR_UPDATE_HOST), QStringLiteral(PELLUCOR_FORUM_URL)};
}

} // namespace pellucor
