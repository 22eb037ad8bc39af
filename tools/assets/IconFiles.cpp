// The program icon and the hand cursor as Windows icon and cursor files.

#include "assets/IconFiles.h"

#include "assets/Drawings.h"

#include <QBuffer>
#include <QDataStream>
#include <QImage>
#include <QList>

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace pellucor::assets {

// ---------------------------------------------------------------------------
// Windows icon and cursor containers: a directory of entries, each pointing at
// a bottom-up DIB (BITMAPINFOHEADER, colour table, XOR pixels, 1-bit AND mask)
// whose height field counts both masks.

struct DibImage
{
    QByteArray data;
    int colourCount = 0; // the directory's colour count: 0 when 256 or more
    int bits = 0;
};

// Each DIB row is padded to a whole number of 32-bit words. For example, a 48-pixel row at 4 bits
// is 192 bits, which becomes 24 bytes, while a 16-pixel row at 1 bit needs 2 bytes but is padded
// to 4.
static int rowBytes(int width, int bits)
{
    return ((width * bits + 31) / 32) * 4;
}

// Windows' containers are little-endian throughout.
class LittleEndianWriter : public QDataStream
{
public:
    // Append mode lets the header, colour table, pixels and mask go one after another into the
    // same byte array.
    explicit LittleEndianWriter(QByteArray* bytes)
        : QDataStream(bytes, QIODevice::WriteOnly | QIODevice::Append)
    {
        setByteOrder(QDataStream::LittleEndian);
    }
};

static void writeInfoHeader(QDataStream& out, QSize size, int bits, int paletteSize, int imageBytes)
{
    // 40 is the header's own size. The height is doubled because it covers the XOR and AND masks
    // together. Planes are 1, both resolutions are 0, and the palette size is the number of
    // colours used.
    out << quint32(40) << qint32(size.width()) << qint32(size.height() * 2) << quint16(1) << quint16(bits)
        << quint32(0) // uncompressed
        << quint32(imageBytes) << qint32(0) << qint32(0) << quint32(paletteSize) << quint32(0);
}

// Transparent pixels leave the screen as it is only where AND is 1 and XOR is
// black, so every paletted image keeps black at index 0 for them.
static bool isClear(QRgb pixel)
{
    // Alpha 127 counts as clear and 128 as opaque, so a soft edge is cut at the midpoint.
    return qAlpha(pixel) < 128;
}

static QByteArray andMask(const QImage& image)
{
    const int stride = rowBytes(image.width(), 1);
    // A zeroed mask starts with every pixel opaque.
    QByteArray mask(stride * image.height(), '\0');
    for (int y = 0; y < image.height(); ++y) {
        // Rows are stored bottom-up, so image row y lands at mask row height-1-y.
        char* row = mask.data() + (image.height() - 1 - y) * stride;
        for (int x = 0; x < image.width(); ++x) {
            // Bits are packed most significant first. For example, x = 9 sets bit 0x40 of byte 1.
            if (isClear(image.pixel(x, y)))
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        }
    }
    return mask;
}

// Median cut over the opaque pixels: deterministic, and for an emblem of a few
// hues it keeps the ramp between turquoise and white that the edges need.
static QList<QRgb> medianCutPalette(const QImage& image, int colours)
{
    // Only opaque pixels are collected, with their alpha forced to 255.
    QList<QRgb> pixels;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (!isClear(pixel))
                pixels.append(pixel | 0xff000000u);
        }
    }
    struct Box
    {
        qsizetype begin;
        qsizetype end;
    };
    auto channel = [](QRgb pixel, int c) { return c == 0 ? qRed(pixel) : c == 1 ? qGreen(pixel) : qBlue(pixel); };
    // This returns the channel (0 red, 1 green, 2 blue) with the widest spread and writes that
    // spread. An empty box leaves the range at -1.
    auto widest = [&](const Box& box, int* range) {
        int best = 0;
        *range = -1;
        for (int c = 0; c < 3; ++c) {
            int low = 255;
            int high = 0;
            for (qsizetype i = box.begin; i < box.end; ++i) {
                low = std::min(low, channel(pixels[i], c));
                high = std::max(high, channel(pixels[i], c));
            }
            if (high - low > *range) {
                *range = high - low;
                best = c;
            }
        }
        return best;
    };
    // The search starts from one box over every opaque pixel. With no opaque pixels, that box is
    // empty.
    QList<Box> boxes{{0, pixels.size()}};
    while (boxes.size() < colours) {
        qsizetype pick = -1;
        int pickRange = 0;
        int pickChannel = 0;
        for (qsizetype i = 0; i < boxes.size(); ++i) {
            int range = 0;
            const int c = widest(boxes[i], &range);
            // Because pickRange starts at 0, only a box with more than one pixel and a nonzero
            // spread can be picked. Ties keep the earliest box.
            if (boxes[i].end - boxes[i].begin > 1 && range > pickRange) {
                pick = i;
                pickRange = range;
                pickChannel = c;
            }
        }
        // When every box is uniform, splitting stops, so the palette may have fewer colours than
        // asked for.
        if (pick < 0)
            break;
        const Box box = boxes[pick];
        auto first = pixels.begin() + box.begin;
        auto last = pixels.begin() + box.end;
        // Ties break on the whole pixel value so that the order, and hence the palette, comes out
        // the same on every run.
        std::sort(first, last, [&](QRgb a, QRgb b) {
            return channel(a, pickChannel) != channel(b, pickChannel)
                ? channel(a, pickChannel) < channel(b, pickChannel)
                : a < b;
        });
        // A box is split by count. For example, a box [10, 13) becomes [10, 11) and [11, 13).
        const qsizetype middle = box.begin + (box.end - box.begin) / 2;
        boxes[pick] = {box.begin, middle};
        // Inserting right after the split box keeps the boxes in pixel order.
        boxes.insert(pick + 1, {middle, box.end});
    }
    QList<QRgb> palette;
    for (const Box& box : boxes) {
        if (box.begin == box.end)
            continue;
        qint64 sum[3] = {0, 0, 0};
        for (qsizetype i = box.begin; i < box.end; ++i) {
            for (int c = 0; c < 3; ++c)
                sum[c] += channel(pixels[i], c);
        }
        const qint64 n = box.end - box.begin;
        // Each channel gets a rounded mean. For example, a sum of 5 over 2 pixels gives (5+1)/2 =
        // 3.
        palette.append(qRgb(int((sum[0] + n / 2) / n), int((sum[1] + n / 2) / n), int((sum[2] + n / 2) / n)));
    }
    return palette;
}

static int nearest(const QList<QRgb>& palette, QRgb pixel)
{
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (qsizetype i = 0; i < palette.size(); ++i) {
        const int dr = qRed(palette[i]) - qRed(pixel);
        const int dg = qGreen(palette[i]) - qGreen(pixel);
        const int db = qBlue(palette[i]) - qBlue(pixel);
        // The weighted squared distance counts green most and blue least. Its largest value is
        // 9·255², which fits in an int.
        const int distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        // A strict comparison means ties keep the lower index, which can be black at index 0 even
        // for an opaque pixel.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = int(i);
        }
    }
    return best;
}

static DibImage palettedDib(const QImage& picture, int bits)
{
    // Converting to ARGB32 makes pixel() carry alpha in the same form for every source format.
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const int tableSize = 1 << bits;
    // Black takes index 0, followed by up to tableSize-1 median-cut colours: 15 for 4 bits or 255
    // for 8.
    QList<QRgb> palette{qRgb(0, 0, 0)};
    palette.append(medianCutPalette(image, tableSize - 1));

    const int stride = rowBytes(image.width(), bits);
    QByteArray pixels(stride * image.height(), '\0');
    for (int y = 0; y < image.height(); ++y) {
        char* row = pixels.data() + (image.height() - 1 - y) * stride;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Clear pixels take index 0 (black), so with their AND bit set the screen shows
            // through unchanged.
            const int index = isClear(pixel) ? 0 : nearest(palette, pixel);
            if (bits == 8) {
                row[x] = char(index);
            } else {
                // At 4 bits, an even x fills the high nibble and an odd x fills the low one.
                const int shift = x % 2 == 0 ? 4 : 0;
                row[x / 2] = char(row[x / 2] | (index << shift));
            }
        }
    }
    const QByteArray mask = andMask(image);

    DibImage dib;
    dib.bits = bits;
    // The count is 16 for 4 bits. At 8 bits it is 0, because the directory field cannot hold 256.
    dib.colourCount = tableSize < 256 ? tableSize : 0;
    LittleEndianWriter out(&dib.data);
    writeInfoHeader(out, image.size(), bits, tableSize, int(pixels.size() + mask.size()));
    for (int i = 0; i < tableSize; ++i) {
        // Unfilled table slots are written as black.
        const QRgb colour = i < palette.size() ? palette[i] : 0;
        out << quint8(qBlue(colour)) << quint8(qGreen(colour)) << quint8(qRed(colour)) << quint8(0);
    }
    out.writeRawData(pixels.constData(), int(pixels.size()));
    out.writeRawData(mask.constData(), int(mask.size()));
    return dib;
}

static DibImage trueColourDib(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    DibImage dib;
    dib.bits = 32;
    const QByteArray mask = andMask(image);
    LittleEndianWriter out(&dib.data);
    // A palette size of 0 means no colour table. Rows of 4 bytes per pixel need no padding.
    writeInfoHeader(out, image.size(), 32, 0, int(image.width() * 4 * image.height() + mask.size()));
    for (int y = image.height() - 1; y >= 0; --y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Each pixel is written as BGRA, row by row, starting from the bottom.
            out << quint8(qBlue(pixel)) << quint8(qGreen(pixel)) << quint8(qRed(pixel)) << quint8(qAlpha(pixel));
        }
    }
    // The AND mask is still written after the 32-bit pixels, because the height field counts it.
    out.writeRawData(mask.constData(), int(mask.size()));
    return dib;
}

struct DirectoryEntry
{
    QSize size;
    DibImage dib;
    // Colour planes and bits for an icon, the hot spot for a cursor.
    quint16 first = 1;
    quint16 second = 0;
};

static QByteArray iconContainer(quint16 type, const QList<DirectoryEntry>& entries)
{
    QByteArray bytes;
    LittleEndianWriter out(&bytes);
    // The header is a reserved 0, the type (1 for an icon, 2 for a cursor) and the entry count.
    out << quint16(0) << type << quint16(entries.size());
    // Image data starts after the 6-byte header and the 16-byte entries. For example, 9 entries
    // give an offset of 150.
    quint32 offset = 6 + 16 * quint32(entries.size());
    for (const DirectoryEntry& entry : entries) {
        // 256 is written as 0: the field is one byte.
        out << quint8(entry.size.width() & 0xff) << quint8(entry.size.height() & 0xff) << quint8(entry.dib.colourCount)
            << quint8(0) << entry.first << entry.second << quint32(entry.dib.data.size()) << offset;
        // Each image follows the previous one, in the same order as the entries, which the second
        // loop keeps.
        offset += quint32(entry.dib.data.size());
    }
    for (const DirectoryEntry& entry : entries)
        out.writeRawData(entry.dib.data.constData(), int(entry.dib.data.size()));
    return bytes;
}

QByteArray programIcon()
{
    QList<DirectoryEntry> entries;
    // Three sides times three depths makes nine entries, written largest first.
    for (int side : {48, 32, 16}) {
        // At scale 1 the emblem fills the whole square.
        const QImage emblem = emblemImage(QSize(side, side), side);
        for (int bits : {4, 8, 32}) {
            DirectoryEntry entry;
            entry.size = emblem.size();
            entry.dib = bits == 32 ? trueColourDib(emblem) : palettedDib(emblem, bits);
            entry.first = 1;
            entry.second = quint16(bits);
            entries.append(entry);
        }
    }
    return iconContainer(1, entries);
}

QByteArray handCursor()
{
    const QImage hand = handPixels();
    const int stride = rowBytes(hand.width(), 1);
    QByteArray pixels(stride * hand.height(), '\0');
    for (int y = 0; y < hand.height(); ++y) {
        char* row = pixels.data() + (hand.height() - 1 - y) * stride;
        for (int x = 0; x < hand.width(); ++x) {
            // Only opaque white sets an XOR bit. Black and clear pixels stay 0, and the AND mask
            // then makes clear pixels transparent.
            if (hand.pixel(x, y) == qRgba(255, 255, 255, 255))
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        }
    }
    const QByteArray mask = andMask(hand);

    DirectoryEntry entry;
    entry.size = hand.size();
    entry.dib.bits = 1;
    entry.dib.colourCount = 2;
    LittleEndianWriter out(&entry.dib.data);
    writeInfoHeader(out, hand.size(), 1, 2, int(pixels.size() + mask.size()));
    // These are black and then white as BGRX. Written little-endian, 0x00ffffff becomes the bytes
    // ff ff ff 00.
    out << quint32(0x00000000) << quint32(0x00ffffff);
    out.writeRawData(pixels.constData(), int(pixels.size()));
    out.writeRawData(mask.constData(), int(mask.size()));
    // For a cursor, the fields that would hold planes and bits carry the hot spot, here x 5 and y
    // 0.
    entry.first = quint16(HandHotSpot.x());
    entry.second = quint16(HandHotSpot.y());
    return iconContainer(2, {entry});
}

} // namespace pellucor::assets
