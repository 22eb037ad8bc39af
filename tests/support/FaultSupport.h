#pragma once

#include "support/SamplePage.h"
#include "support/TestFiles.h"

// Pieces the fault and soak tests share: pages and pictures made on the spot,
// and what the process holds in memory.

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cstddef>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime; its header does not come with every compiler.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace faults {

using namespace Qt::Literals::StringLiterals;

inline QByteArray pictureBytes(QColor colour, QSize size, const char* format = "PNG")
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

inline quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xffffffffu;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray bigEndian(quint32 value)
{
    const char bytes[] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, sizeof(bytes));
}

inline QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    return bigEndian(quint32(data.size())) + type + data + bigEndian(crc32(type + data));
}

// A PNG of a few dozen bytes whose header claims `side` × `side` RGBA pixels.
inline QByteArray pngClaiming(quint32 side)
{
    const QByteArray header = bigEndian(side) + bigEndian(side) + QByteArray("\x08\x06\x00\x00\x00", 5);
    const QByteArray row = qCompress(QByteArray(16, '\0')).sliced(4); // a zlib stream, without Qt's length prefix
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", row) + pngChunk("IEND", {});
}

// A small baseline JPEG whose frame header is changed to claim `side` × `side`.
inline QByteArray jpegClaiming(quint16 side)
{
    QByteArray bytes = pictureBytes(Qt::gray, QSize(16, 16), "JPG");
    const qsizetype frame = bytes.indexOf("\xff\xc0", 0);
    if (frame < 0)
        return {};
    // FF C0, length (2), precision (1), height (2), width (2)
    for (const qsizetype at : {frame + 5, frame + 7}) {
        bytes[at] = char(side >> 8);
        bytes[at + 1] = char(side & 0xff);
    }
    return bytes;
}

// A JPEG cut off halfway through its image data: decoders show the part that
// came, with no more than a warning.
inline QByteArray jpegCutShort(QColor colour, QSize size)
{
    const QByteArray bytes = pictureBytes(colour, size, "JPG");
    const qsizetype scan = bytes.indexOf("\xff\xda", 0);
    return scan < 0 ? QByteArray() : bytes.left(scan + (bytes.size() - scan) / 2);
}

// A whole, valid PNG of `side` × `side` transparent RGBA pixels, in a few hundred
// KB however large: its zlib stream is a single zero byte followed by
// back-references to it, written by hand so that the pixels never sit in memory.
inline QByteArray transparentPng(quint32 side)
{
    const quint64 length = quint64(side) * (1 + quint64(side) * 4); // a filter byte before each row
    QByteArray stream("\x78\x01", 2); // zlib: deflate, no dictionary
    quint32 bits = 0;
    int count = 0;
    auto put = [&](quint32 value, int n) { // deflate packs from the least significant bit
        bits |= value << count;
        count += n;
        while (count >= 8) {
            stream.append(char(bits & 0xff));
            bits >>= 8;
            count -= 8;
        }
    };
    auto code = [&](quint32 value, int n) { // Huffman codes go most significant bit first
        for (int i = n - 1; i >= 0; --i)
            put((value >> i) & 1, 1);
    };
    put(1, 1); // the last block
    put(1, 2); // fixed Huffman codes
    code(0x30, 8); // the literal 0
    quint64 left = length - 1;
    for (; left >= 258; left -= 258) {
        code(0xc5, 8); // length 258
        code(0, 5); // distance 1
    }
    for (; left > 0; --left)
        code(0x30, 8);
    code(0, 7); // end of block
    if (count > 0)
        put(0, 8 - count);
    const quint32 adler = quint32(length % 65521) << 16 | 1; // of zeros only
    stream += bigEndian(adler);
    const QByteArray header = bigEndian(side) + bigEndian(side) + QByteArray("\x08\x06\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", stream)
        + pngChunk("IEND", {});
}

// Resident memory of the process, in bytes. Under AddressSanitizer the resident
// set is mostly shadow memory and the quarantine of freed blocks, which fills up
// to its cap by design; the allocator's count of live heap bytes is what tells
// a leak or a buffer that grows there.
inline qint64 memoryInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * sysconf(_SC_PAGESIZE);
#endif
}

// The most memory in use from its construction on, sampled while the test's
// (nested) event loops run. Sampling misses short spikes, but a body held whole
// stays in memory for far longer than a few sampling periods.
class PeakMemory
{
public:
    PeakMemory()
    {
        m_peak = memoryInUse();
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_peak = std::max(m_peak, memoryInUse()); });
        m_timer.start(2);
    }
    qint64 peak()
    {
        m_peak = std::max(m_peak, memoryInUse());
        return m_peak;
    }

private:
    QTimer m_timer;
    qint64 m_peak = 0;
};

} // namespace faults
