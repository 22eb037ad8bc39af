#pragma once

#include <QImage>
#include <QSize>

class QImageReader;

namespace pellucor {

// Reads the reader's picture, deciding its format by its bytes; a picture
// larger than `shownSize` is decoded at that size, so a huge one costs no more
// than what is drawn.
QImage readPicture(QImageReader& reader, QSize shownSize);

} // namespace pellucor
