#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

namespace pellucor {

// A picture kept as the pixels a painter draws, so that showing it costs no
// decode: a 16-byte header ("PXL1", then width, height and the QImage format,
// each a little-endian 32-bit number) and the rows of 32-bit pixels, unpadded.
// Pictures of this form are made when the program is built.

// `image` in that form: RGB32 when it is opaque, else premultiplied ARGB32.
QByteArray bakedImageBytes(const QImage& image);

// The picture `bytes` hold in that form, over them: they must outlive it and
// its copies, and be 32-bit aligned. A null image when they are not exactly
// that form.
QImage bakedImageOver(QByteArrayView bytes);

// The picture in the resource at `resourcePath`: over the resource's own bytes
// when they are stored uncompressed, else over their one uncompressed copy. A
// null image when there is no such resource or it is not of that form.
QImage bakedImage(const QString& resourcePath);

} // namespace pellucor
