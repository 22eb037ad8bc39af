#include "net/PictureLoading.h"

#include "files/PartFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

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

QImage loadPictureFrom(Transport& transport, const QString& strFileName, QSize shownSize, const FetchLimits& limits)
{
    if (strFileName.isEmpty())
        return {};
    if (isWebAddress(QUrl(strFileName))) {
        FetchedBytes fetched = fetchBytes(transport, strFileName, {}, limits, QEventLoop::ExcludeUserInputEvents);
        if (!fetched.ok || !isSuccessStatus(fetched.httpStatus))
            return {};
        QBuffer buffer(&fetched.body);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        return readPicture(reader, shownSize);
    }
    // Only ordinary files: a device or a pipe could block the window for good.
    if (!QFileInfo(strFileName).isFile())
        return {};
    QImageReader reader(strFileName);
    return readPicture(reader, shownSize);
}

bool downloadPictureToFile(Transport& transport,
                           const QString& address,
                           const QString& path,
                           PictureDecoder decode,
                           const FetchLimits& limits,
                           QString* error)
{
    auto failed = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!isWebAddress(QUrl(address)))
        return failed(u"not an http or https address: "_s + address);
    const FetchedBytes fetched = fetchBytes(transport, address, {}, limits, QEventLoop::ExcludeUserInputEvents);
    if (!fetched.ok)
        return failed(fetched.error);
    // An error page, or any answer but the picture itself, keeps the file as it is.
    if (!isSuccessStatus(fetched.httpStatus))
        return failed(u"the server answered %1"_s.arg(fetched.httpStatus));
    QString why;
    if (decode(fetched.body, &why).isNull())
        return failed(u"not a picture that can be shown: "_s + address + u": "_s + why);
    // Written beside the file as a new file, then put in its place in one
    // step: a link planted at the name is replaced, never written through, and
    // a full disk or a second copy of the program never leaves half a picture.
    PartFile file;
    if (!file.reserveReplacing(path))
        return failed(file.errorString());
    if (!file.write(fetched.body) || !file.publish()) {
        const QString why = file.errorString();
        file.remove();
        return failed(why);
    }
    return true;
}

} // namespace pellucor
