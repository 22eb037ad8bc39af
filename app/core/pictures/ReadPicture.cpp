/*
 * Decodes a picture from a reader, shrinking one too large for its shown size while it is decoded.
 */
#include "pictures/ReadPicture.h"

#include <QImageReader>

namespace pellucor {

QImage readPicture(QImageReader& reader, QSize shownSize)
{
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // An unknown size on either side skips scaling, and a smaller picture keeps its own size.
    if (shownSize.isValid() && size.isValid()
        && (size.width() > shownSize.width() || size.height() > shownSize.height()))
        reader.setScaledSize(shownSize);
    return reader.read();
}

} // namespace pellucor
