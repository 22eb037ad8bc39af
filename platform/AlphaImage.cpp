#include "platform/AlphaImage.h"

#include <QBuffer>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QtEndian>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

AlphaImage::AlphaImage(QWidget* parent)
    : QWidget(parent)
{
    // The picture's transparent parts must show the window's background, so
    // Qt must not clear the rectangle first; tracking reports hovering without
    // a button held.
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
}

void AlphaImage::setPicture(const QImage& picture)
{
    m_picture = picture;
    m_scaled = QImage();
    update();
}

namespace {

// Whether the JPEG's segments run to its end marker. Segments are skipped by
// their lengths, so a thumbnail's end marker inside one does not count; image
// data runs to the next marker that is not an escaped FF or a restart marker.
bool isWholeJpeg(const QByteArray& bytes)
{
    const qsizetype size = bytes.size();
    qsizetype at = 2; // after the start marker
    while (at < size) {
        if (quint8(bytes[at]) != 0xff) {
            ++at; // image data, or bytes a decoder steps over to the next marker
            continue;
        }
        qsizetype markerAt = at + 1;
        while (markerAt < size && quint8(bytes[markerAt]) == 0xff)
            ++markerAt; // fill bytes
        if (markerAt >= size)
            return false;
        const quint8 marker = quint8(bytes[markerAt]);
        at = markerAt + 1;
        const bool restart = marker >= 0xd0 && marker <= 0xd7;
        if (marker == 0x00 || restart || marker == 0x01 || marker == 0xd8)
            continue; // no segment of its own
        if (marker == 0xd9)
            return true;
        if (at + 2 > size)
            return false;
        const quint32 length = qFromBigEndian<quint16>(bytes.constData() + at);
        if (length < 2)
            return false;
        at += length;
    }
    return false;
}

// Whether the PNG's chunks run, each whole, to its end chunk.
bool isWholePng(const QByteArray& bytes)
{
    const qsizetype size = bytes.size();
    qsizetype at = 8; // after the signature
    while (at + 12 <= size) {
        const quint32 length = qFromBigEndian<quint32>(bytes.constData() + at);
        if (length > 0x7fffffffu)
            return false;
        const qsizetype next = at + 12 + qsizetype(length);
        if (next > size)
            return false;
        if (QByteArrayView(bytes).sliced(at + 4, 4) == "IEND")
            return true;
        at = next;
    }
    return false;
}

// Decoders show a JPEG or PNG cut short with no more than a warning, as far as
// it came; only its end marker (JPEG) or end chunk (PNG) tells that it is
// whole. Bytes after that end, which viewers ignore, are no harm.
bool isComplete(const QByteArray& bytes)
{
    if (bytes.startsWith("\xff\xd8"))
        return isWholeJpeg(bytes);
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return isWholePng(bytes);
    return true;
}

} // namespace

Result<QImage> AlphaImage::decode(const QByteArray& bytes)
{
    if (!isComplete(bytes))
        return Failure{u"the picture is cut short"_s};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Files are named by the site or the user and may lack or misstate their
    // extension; the bytes decide.
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull())
        return Failure{reader.errorString()};
    return image;
}

Result<> AlphaImage::loadFile(const QString& path)
{
    QFile file(path);
    // Only an ordinary file: reading a pipe or a device could block for good.
    const Result<QImage> loaded = !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)
        ? Failure{file.exists() ? u"not a readable file"_s : u"no such file"_s}
        : decode(file.readAll());
    if (!loaded)
        return Failure{u"cannot read a picture from "_s + path + u": "_s + loaded.error()};
    setPicture(loaded.value());
    return {};
}

void AlphaImage::setOpacity(int percent)
{
    percent = std::clamp(percent, 0, 100);
    if (percent == m_opacity)
        return;
    m_opacity = percent;
    update();
}

void AlphaImage::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull() || m_opacity == 0)
        return;
    // Scaling a large picture smoothly on every paint is what makes hovering
    // slow; do it once per size.
    const QSize target = size() * devicePixelRatioF();
    if (m_scaled.size() != target) {
        m_scaled = m_picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        m_scaled.setDevicePixelRatio(devicePixelRatioF());
    }
    QPainter painter(this);
    painter.setOpacity(m_opacity / 100.0);
    painter.drawImage(QPoint(0, 0), m_scaled);
}

bool AlphaImage::isPointerOver() const
{
    return rect().contains(mapFromGlobal(QCursor::pos()));
}

void AlphaImage::mouseMoveEvent(QMouseEvent* event)
{
    if (rect().contains(event->position().toPoint()))
        emit pointerOver();
    else
        emit pointerLeave();
    // The window follows the pointer too.
    event->ignore();
}

void AlphaImage::enterEvent(QEnterEvent*)
{
    if (isPointerOver())
        emit pointerOver();
}

void AlphaImage::leaveEvent(QEvent*)
{
    if (!isPointerOver())
        emit pointerLeave();
}

void AlphaImage::mousePressEvent(QMouseEvent* event)
{
    // Taking the press keeps the matching release here rather than letting a
    // parent claim the click.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void AlphaImage::mouseReleaseEvent(QMouseEvent* event)
{
    // Letting go outside the picture is how a user backs out of a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

} // namespace pellucor
