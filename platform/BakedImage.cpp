#include "platform/BakedImage.h"

#include <QResource>
#include <QtEndian>

#include <cstring>

namespace pellucor {

namespace {

constexpr char Magic[4] = {'P', 'X', 'L', '1'};
constexpr qsizetype HeaderSize = 16;
constexpr quint32 LargestSide = 16384;

void deleteBytes(void* bytes)
{
    delete static_cast<QByteArray*>(bytes);
}

// The image the bytes describe, over them; null unless they are exactly what
// bakedImageBytes() writes.
QImage imageOver(const uchar* data, qsizetype size, QImageCleanupFunction cleanup, void* cleanupInfo)
{
    QImage image;
    if (size >= HeaderSize && std::memcmp(data, Magic, sizeof Magic) == 0) {
        const quint32 width = qFromLittleEndian<quint32>(data + 4);
        const quint32 height = qFromLittleEndian<quint32>(data + 8);
        const auto format = static_cast<QImage::Format>(qFromLittleEndian<quint32>(data + 12));
        const bool known = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
        if (known && width > 0 && height > 0 && width <= LargestSide && height <= LargestSide
            && size == HeaderSize + qint64(width) * height * 4)
            image = QImage(
                data + HeaderSize, int(width), int(height), qsizetype(width) * 4, format, cleanup, cleanupInfo);
    }
    if (image.isNull() && cleanup)
        cleanup(cleanupInfo);
    return image;
}

} // namespace

QByteArray bakedImageBytes(const QImage& image)
{
    const QImage pixels
        = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    const qsizetype row = qsizetype(pixels.width()) * 4;
    QByteArray bytes(HeaderSize + row * pixels.height(), Qt::Uninitialized);
    auto* out = reinterpret_cast<uchar*>(bytes.data());
    std::memcpy(out, Magic, sizeof Magic);
    qToLittleEndian<quint32>(quint32(pixels.width()), out + 4);
    qToLittleEndian<quint32>(quint32(pixels.height()), out + 8);
    qToLittleEndian<quint32>(quint32(pixels.format()), out + 12);
    for (int y = 0; y < pixels.height(); ++y)
        std::memcpy(out + HeaderSize + y * row, pixels.constScanLine(y), size_t(row));
    return bytes;
}

QImage bakedImageOver(QByteArrayView bytes)
{
    return imageOver(reinterpret_cast<const uchar*>(bytes.data()), bytes.size(), nullptr, nullptr);
}

QImage bakedImage(const QString& resourcePath)
{
    const QResource resource(resourcePath);
    if (!resource.isValid())
        return {};
    if (resource.compressionAlgorithm() == QResource::NoCompression) {
        const QImage image = imageOver(resource.data(), resource.size(), nullptr, nullptr);
        // Rows of 32-bit pixels have to start on a 32-bit boundary.
        const bool aligned = reinterpret_cast<quintptr>(resource.data()) % 4 == 0;
        return aligned ? image : image.copy();
    }
    auto* bytes = new QByteArray(resource.uncompressedData());
    return imageOver(reinterpret_cast<const uchar*>(bytes->constData()), bytes->size(), &deleteBytes, bytes);
}

} // namespace pellucor
