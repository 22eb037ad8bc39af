#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

namespace pellucor {

// A picture kept as the pixels a painter draws, so that showing it costs no
// decode, in one of two forms, each a 16-byte header ("PXL1" or "PXZ1", then
// width, height and the QImage format, each a little-endian 32-bit number):
// - PXL1, the pixels as they are: the rows of 32-bit pixels, unpadded. The
//   picture is drawn from the bytes themselves, so only the pages a paint
//   touches are read and none is copied.
// - PXZ1, the pixels packed: the length of one LZ4 block, a 32-bit number,
//   the block, which holds the rows, and up to three zero bytes that keep the
//   form's length a multiple of four. The window's pictures are drawings with
//   large plain areas: packed, they take about a twentieth of their pixels and
//   unpack at a few gigabytes a second, into memory of their own.
// Pictures of these forms are made when the program is built.

enum class BakedForm { Pixels, Packed };

// `image` in the given form: RGB32 when it is opaque, else premultiplied ARGB32.
QByteArray bakedImageBytes(const QImage& image, BakedForm form = BakedForm::Pixels);

// The picture `bytes` hold in either form; a null image when they are not
// exactly one of them. Pixels as they are are drawn over the bytes, which must
// then outlive the image and its copies, and be 32-bit aligned; packed ones are
// unpacked into pixels of the image's own.
QImage bakedImageOver(QByteArrayView bytes);

// The picture in the resource at `resourcePath`: over the resource's own bytes
// when they hold its pixels as they are and are stored uncompressed. A null
// image when there is no such resource or it is of neither form.
QImage bakedImage(const QString& resourcePath);

} // namespace pellucor
