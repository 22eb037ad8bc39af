#include "net/Pictures.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

Pictures::Pictures(
    Transport& transport, QString programFolder, QString dataFolder, PictureDecoder decodeAvatar, FetchLimits limits)
    : m_transport(transport)
    , m_programFolder(std::move(programFolder))
    , m_dataFolder(std::move(dataFolder))
    , m_decodeAvatar(decodeAvatar)
    , m_limits(limits)
{
}

QImage Pictures::LoadPicture(const QString& strFileName, QSize shownSize) const
{
    if (!isWebAddress(QUrl(strFileName)))
        return {};
    return loadPictureFrom(m_transport, strFileName, shownSize, m_limits);
}

QString Pictures::avatarFilePath() const
{
    const QFileInfo folder(m_programFolder);
    if (folder.isDir() && folder.isWritable())
        return m_programFolder + u"/face"_s;
    QDir().mkpath(m_dataFolder);
    return m_dataFolder + u"/face"_s;
}

QString Pictures::DownloadAvatar(const QString& address) const
{
    if (!isWebAddress(QUrl(address)))
        return {};
    const QString path = avatarFilePath();
    // A failed download keeps the avatar there was, which is then shown again.
    downloadPictureToFile(m_transport, address, path, m_decodeAvatar, m_limits);
    return path;
}

} // namespace pellucor
