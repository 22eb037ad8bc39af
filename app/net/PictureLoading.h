#pragma once

#include "HttpFetch.h"

#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>

class QNetworkAccessManager;

namespace pellucor {

// Reads the reader's picture, deciding its format by its bytes; a picture
// larger than `shownSize` is decoded at that size.
QImage readPicture(QImageReader& reader, QSize shownSize);

// Loads a picture from a local file or an http(s) address. A picture larger
// than `shownSize` is decoded at that size, so a huge poster costs no more than
// what is drawn. Anything that is not a picture gives a null image. The wait
// for the network keeps painting but takes no user input.
QImage loadPictureFrom(QNetworkAccessManager& network,
                       const QString& strFileName,
                       QSize shownSize,
                       const FetchLimits& limits = {});

// Downloads the picture at an http(s) address into `path`. Only a complete,
// successful download of a picture that the avatar control will show whole
// replaces the file: an error page sent as a success, a picture cut short, or
// one larger than the control may decode leaves the file as it was.
bool downloadPictureToFile(QNetworkAccessManager& network,
                           const QString& address,
                           const QString& path,
                           const FetchLimits& limits = {},
                           QString* error = nullptr);

} // namespace pellucor
