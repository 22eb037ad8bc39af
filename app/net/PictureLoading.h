#pragma once

#include "net/HttpFetch.h"

#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>

namespace pellucor {

class Transport;

// Reads the reader's picture, deciding its format by its bytes; a picture
// larger than `shownSize` is decoded at that size.
QImage readPicture(QImageReader& reader, QSize shownSize);

// Loads a picture from a local file or an http(s) address. A picture larger
// than `shownSize` is decoded at that size, so a huge poster costs no more than
// what is drawn. Anything that is not a picture gives a null image. The wait
// for the network keeps painting but takes no user input.
QImage
loadPictureFrom(Transport& transport, const QString& strFileName, QSize shownSize, const FetchLimits& limits = {});

// Decodes a picture file's bytes as whatever will show the file does, or gives
// a null image and says why.
using PictureDecoder = QImage (*)(const QByteArray& bytes, QString* error);

// Downloads the picture at an http(s) address into `path`. Only a complete,
// successful download that `decode` takes for a picture replaces the file: an
// error page sent as a success, or bytes that what shows the file would refuse,
// leave the file as it was.
bool downloadPictureToFile(Transport& transport,
                           const QString& address,
                           const QString& path,
                           PictureDecoder decode,
                           const FetchLimits& limits = {},
                           QString* error = nullptr);

} // namespace pellucor
