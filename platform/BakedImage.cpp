#include "platform/BakedImage.h"

#include <QResource>
#include <QtEndian>

#include <lz4.h>
#include <lz4hc.h>

#include <cstring>
#include <limits>
#include <optional>

namespace pellucor {

namespace {

constexpr char PixelsMagic[4] = {'P', 'X', 'L', '1'};
constexpr char PackedMagic[4] = {'P', 'X', 'Z', '1'};
constexpr qsizetype HeaderSize = 16;
constexpr qsizetype PackedHeaderSize = HeaderSize + 4;
constexpr quint32 LargestSide = 16384;

// What the header written by writeHeader() says, when it starts `data`
// (`size` bytes, at least `least`) with `magic` and describes a picture
// this program draws.
struct Header
{
    quint32 width;
    quint32 height;
    QImage::Format format;
};
std::optional<Header> readHeader(const uchar* data, qsizetype size, qsizetype least, const char (&magic)[4])
{
    if (size < least || std::memcmp(data, magic, sizeof magic) != 0)
        return std::nullopt;
    const quint32 width = qFromLittleEndian<quint32>(data + 4);
    const quint32 height = qFromLittleEndian<quint32>(data + 8);
    // Any number may stand there: it becomes a format only once it is one.
    const quint32 format = qFromLittleEndian<quint32>(data + 12);
    const bool known
        = format == quint32(QImage::Format_RGB32) || format == quint32(QImage::Format_ARGB32_Premultiplied);
    if (!known || width == 0 || height == 0 || width > LargestSide || height > LargestSide)
        return std::nullopt;
    return Header{width, height, static_cast<QImage::Format>(format)};
}

// The image the bytes describe, over them, the pixels as they are; null
// unless they are exactly what bakedImageBytes() writes.
QImage imageOver(const uchar* data, qsizetype size)
{
    const std::optional<Header> header = readHeader(data, size, HeaderSize, PixelsMagic);
    if (!header || size != HeaderSize + qint64(header->width) * header->height * 4)
        return {};
    return QImage(
        data + HeaderSize, int(header->width), int(header->height), qsizetype(header->width) * 4, header->format);
}

// The image the packed bytes describe, unpacked; null unless they are exactly
// what bakedImageBytes() writes.
QImage unpacked(const uchar* data, qsizetype size)
{
    const std::optional<Header> header = readHeader(data, size, PackedHeaderSize, PackedMagic);
    if (!header)
        return {};
    const quint32 block = qFromLittleEndian<quint32>(data + 16);
    const qint64 padding = size - PackedHeaderSize - qint64(block);
    if (block == 0 || block > quint32(std::numeric_limits<int>::max()) || padding < 0 || padding > 3)
        return {};
    QImage image(int(header->width), int(header->height), header->format);
    const qint64 pixels = qint64(header->width) * header->height * 4;
    if (image.isNull() || image.sizeInBytes() != pixels)
        return {};
    // Exactly the picture's pixels, from exactly the block: one that holds
    // fewer, or runs past its end, gives no picture.
    const int written = LZ4_decompress_safe(reinterpret_cast<const char*>(data + PackedHeaderSize),
                                            reinterpret_cast<char*>(image.bits()),
                                            int(block),
                                            int(pixels));
    return written == pixels ? image : QImage();
}

void writeHeader(uchar* out, const char (&magic)[4], const QImage& pixels)
{
    std::memcpy(out, magic, sizeof magic);
    qToLittleEndian<quint32>(quint32(pixels.width()), out + 4);
    qToLittleEndian<quint32>(quint32(pixels.height()), out + 8);
    qToLittleEndian<quint32>(quint32(pixels.format()), out + 12);
}

} // namespace

QByteArray bakedImageBytes(const QImage& image, BakedForm form)
{
    const QImage pixels
        = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    const qsizetype row = qsizetype(pixels.width()) * 4;
    QByteArray rows(HeaderSize + row * pixels.height(), Qt::Uninitialized);
    writeHeader(reinterpret_cast<uchar*>(rows.data()), PixelsMagic, pixels);
    for (int y = 0; y < pixels.height(); ++y)
        std::memcpy(rows.data() + HeaderSize + y * row, pixels.constScanLine(y), size_t(row));
    if (form == BakedForm::Pixels)
        return rows;

    const int rowsSize = int(rows.size() - HeaderSize);
    QByteArray bytes(PackedHeaderSize + LZ4_compressBound(rowsSize) + 3, '\0');
    auto* out = reinterpret_cast<uchar*>(bytes.data());
    writeHeader(out, PackedMagic, pixels);
    // Packed once, at build time: the slower, tighter packing costs nothing at
    // start, where unpacking is as fast either way.
    const int block = LZ4_compress_HC(rows.constData() + HeaderSize,
                                      bytes.data() + PackedHeaderSize,
                                      rowsSize,
                                      int(bytes.size() - PackedHeaderSize),
                                      LZ4HC_CLEVEL_DEFAULT);
    if (block <= 0)
        return {};
    qToLittleEndian<quint32>(quint32(block), out + HeaderSize);
    bytes.truncate((PackedHeaderSize + block + 3) / 4 * 4);
    return bytes;
}

QImage bakedImageOver(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes.data());
    const QImage image = imageOver(data, bytes.size());
    return image.isNull() ? unpacked(data, bytes.size()) : image;
}

QImage bakedImage(const QString& resourcePath)
{
    const QResource resource(resourcePath);
    if (!resource.isValid())
        return {};
    if (resource.compressionAlgorithm() == QResource::NoCompression) {
        // The bytes are where the program holds them for as long as it runs.
        const QImage image = bakedImageOver(QByteArrayView(resource.data(), resource.size()));
        const bool over = image.constBits() == resource.data() + HeaderSize;
        // Rows of 32-bit pixels have to start on a 32-bit boundary.
        return over && reinterpret_cast<quintptr>(resource.data()) % 4 != 0 ? image.copy() : image;
    }
    // Uncompressed here, the bytes go with this function.
    const QByteArray bytes = resource.uncompressedData();
    const QImage image = bakedImageOver(bytes);
    return image.constBits() == reinterpret_cast<const uchar*>(bytes.constData()) + HeaderSize ? image.copy() : image;
}

} // namespace pellucor
