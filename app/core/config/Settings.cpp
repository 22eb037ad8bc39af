/*
 * Derives the site's and the update server's addresses from the hosts fixed at build time, and
 * reads and writes the download folder kept in the settings file.
 */
#include "config/Settings.h"

#include "config/Config.h"

#include <QSettings>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

namespace {

// The keys of the settings file.
const QString DownloadFolderKey = u"downloads/folder"_s;

} // namespace

QString photoPagePrefix(const QString& siteHost)
{
    // The host goes in exactly as given, port included, between the fixed scheme and path.
    return u"http://"_s + siteHost + u"/i/photo"_s;
}

QString Settings::photoPagePrefix() const
{
    return pellucor::photoPagePrefix(siteHost);
}

QString Settings::versionFileUrl() const
{
    return u"http://"_s + updateHost + u"/quorbenjc/dmvt/jc.txt"_s;
}

Settings Settings::builtIn()
{
    // Only the three addresses come from the build; the network settings and fetch limits keep
    // their defaults.
    Settings settings;
    settings.siteHost = QStringLiteral(PELLUCOR_SITE_HOST);
    settings.updateHost = QStringLiteral(PELLUCOR_UPDATE_HOST);
    settings.forumUrl = QStringLiteral(PELLUCOR_FORUM_URL);
    return settings;
}

QString kept::downloadFolder()
{
    return QSettings().value(DownloadFolderKey).toString();
}

void kept::setDownloadFolder(const QString& folder)
{
    QSettings().setValue(DownloadFolderKey, folder);
}

} // namespace pellucor
