#include "pictures/Pictures.h"

#include "files/PartFile.h"
#include "pictures/ReadPicture.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

namespace {

// A picture's bytes, taken only from the answer that is the picture itself:
// an error page, or any answer but a success, is none.
Result<QByteArray, PictureError> fetchPicture(Transport& transport, const QString& address, const FetchLimits& limits)
{
    Result<Response, FetchError> fetched = fetchBytes(transport, address, {}, limits);
    if (!fetched)
        return Failure{PictureError{PictureError::Kind::NotFetched, fetched.error().detail}};
    if (!isSuccessStatus(fetched->httpStatus))
        return Failure{
            PictureError{PictureError::Kind::NotServed, u"the server answered %1"_s.arg(fetched->httpStatus)}};
    return std::move(fetched).value().body;
}

PictureError notSaved(const FileError& error)
{
    return {PictureError::Kind::NotSaved, error.path.isEmpty() ? error.detail : error.path + u": "_s + error.detail};
}

} // namespace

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
    Result<QByteArray, PictureError> fetched = fetchPicture(m_transport, strFileName, m_limits);
    if (!fetched)
        return {};
    QByteArray bytes = std::move(fetched).value();
    QBuffer buffer(&bytes);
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
    [[maybe_unused]] const Result<void, PictureError> saved = saveAvatar(address, path);
    return path;
}

// Only a complete, successful download that the avatar's control takes for a
// picture replaces the file: an error page sent as a success, or bytes that
// the control would refuse, leave the file as it was.
Result<void, PictureError> Pictures::saveAvatar(const QString& address, const QString& path) const
{
    const Result<QByteArray, PictureError> fetched = fetchPicture(m_transport, address, m_limits);
    if (!fetched)
        return Failure{fetched.error()};
    if (const Result<QImage> picture = m_decodeAvatar(fetched.value()); !picture)
        return Failure{PictureError{PictureError::Kind::NotShowable, picture.error()}};
    // Written beside the file as a new file, then put in its place in one
    // step: a link planted at the name is replaced, never written through, and
    // a full disk or a second copy of the program never leaves half a picture.
    PartFile file;
    if (const FileResult<> reserved = file.reserveReplacing(path); !reserved)
        return Failure{notSaved(reserved.error())};
    FileResult<> saved = file.write(fetched.value());
    if (saved)
        saved = file.publish();
    if (!saved) {
        file.remove();
        return Failure{notSaved(saved.error())};
    }
    return {};
}

} // namespace pellucor
