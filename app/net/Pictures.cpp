#include "net/Pictures.h"

#include "files/PartFile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

namespace {

// A picture is fetched only from the web, and taken only from the answer that
// is the picture itself: an error page, or any answer but a success, is none.
FetchedBytes fetchPicture(Transport& transport, const QString& address, const FetchLimits& limits)
{
    FetchedBytes fetched;
    if (!isWebAddress(QUrl(address)))
        return fetched;
    fetched = fetchBytes(transport, address, {}, limits, QEventLoop::ExcludeUserInputEvents);
    if (!isSuccessStatus(fetched.httpStatus))
        fetched.ok = false;
    return fetched;
}

} // namespace

QImage readPicture(QImageReader& reader, QSize shownSize)
{
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (shownSize.isValid() && size.isValid()
        && (size.width() > shownSize.width() || size.height() > shownSize.height()))
        reader.setScaledSize(shownSize);
    return reader.read();
}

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
    FetchedBytes fetched = fetchPicture(m_transport, strFileName, m_limits);
    if (!fetched.ok)
        return {};
    QBuffer buffer(&fetched.body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return readPicture(reader, shownSize);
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
    saveAvatar(address, path);
    return path;
}

// Only a complete, successful download that the avatar's control takes for a
// picture replaces the file: an error page sent as a success, or bytes that
// the control would refuse, leave the file as it was.
bool Pictures::saveAvatar(const QString& address, const QString& path) const
{
    const FetchedBytes fetched = fetchPicture(m_transport, address, m_limits);
    if (!fetched.ok)
        return false;
    QString why;
    if (m_decodeAvatar(fetched.body, &why).isNull())
        return false;
    // Written beside the file as a new file, then put in its place in one
    // step: a link planted at the name is replaced, never written through, and
    // a full disk or a second copy of the program never leaves half a picture.
    PartFile file;
    if (!file.reserveReplacing(path))
        return false;
    if (!file.write(fetched.body) || !file.publish()) {
        file.remove();
        return false;
    }
    return true;
}

} // namespace pellucor
