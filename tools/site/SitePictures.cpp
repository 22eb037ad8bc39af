/*
 * Paints the sample posters and avatars in memory and encodes them as JPEG or PNG bytes. Each
 * picture has colours derived from its id and the id drawn as seven-segment digits, so no font is
 * needed. paintNumber lays out the digits, paintDigit fills each digit's segments, and encode
 * writes the finished image into a byte array.
 */
#include "site/SitePictures.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <array>

namespace pellucor {

namespace {

// Digits are drawn as seven-segment shapes rather than text: the server runs in
// test processes without a QGuiApplication, where there is no font database.
// Bits 0 to 6 are the segments a (top) to g (middle), clockwise from the top.
constexpr std::array<int, 10> SegmentMasks{0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// t is the thickness of a segment, 20% of the width. half is the length of a vertical segment,
// chosen so that three bars plus two verticals fill the height. A 150×260 box gives t = 30 and
// half = (260 − 90) / 2 = 85. digit must be 0 to 9, because it indexes SegmentMasks directly.
void paintDigit(QPainter& painter, const QRectF& box, int digit)
{
    const qreal x = box.x();
    const qreal y = box.y();
    const qreal w = box.width();
    const qreal t = w * 0.2;
    const qreal half = (box.height() - 3 * t) / 2;
    const std::array<QRectF, 7> segments{
        QRectF(x + t, y, w - 2 * t, t),
        QRectF(x + w - t, y + t, t, half),
        QRectF(x + w - t, y + 2 * t + half, t, half),
        QRectF(x + t, y + 2 * t + 2 * half, w - 2 * t, t),
        QRectF(x, y + 2 * t + half, t, half),
        QRectF(x, y + t, t, half),
        QRectF(x + t, y + t + half, w - 2 * t, t),
    };
    QPainterPath path;
    // Bit s of the digit's mask switches on segments[s], so the order of the rectangles must
    // follow the bit order.
    for (std::size_t s = 0; s < segments.size(); ++s) {
        if (SegmentMasks[static_cast<std::size_t>(digit)] & (1 << s))
            path.addRoundedRect(segments[s], t / 3, t / 3);
    }
    // All the lit segments form one path, so the current pen and brush outline and fill them in a
    // single call.
    painter.drawPath(path);
}

// Draws `number` centred in `box`, each digit `digitSize` large.
void paintNumber(QPainter& painter, const QRectF& box, int number, QSizeF digitSize)
{
    const QString digits = QString::number(number);
    const qreal gap = digitSize.width() * 0.3;
    // One digit 150 wide gives a width of 150. Two digits would give 2 × 150 + 45 = 345, since the
    // gap is 0.3 of the digit width.
    const qreal width = digits.size() * digitSize.width() + (digits.size() - 1) * gap;
    // This is the top-left corner of the first digit, placed so that the centre of the row falls
    // on the centre of the box.
    QPointF at(box.center().x() - width / 2, box.center().y() - digitSize.height() / 2);
    for (const QChar c : digits) {
        paintDigit(painter, QRectF(at, digitSize), c.digitValue());
        at.rx() += digitSize.width() + gap;
    }
}

QColor pageColour(int id, int shift = 0)
{
    // The hue wraps at 360, and shift moves it to make a second colour: id 2 gives hue 134, and
    // with shift 140 it gives 274.
    return QColor::fromHsv((id * 67 + shift) % 360, 190, 225);
}

QByteArray encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(88);
    // An empty result means the format could not be written. Callers check isEmpty, and loadAssets
    // turns it into a start failure.
    if (!writer.write(image))
        return {};
    return bytes;
}

} // namespace

QByteArray drawPoster(int id)
{
    // RGB32 has no alpha. The gradient that follows covers the whole image.
    QImage image(480, 640, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient background(0, 0, 480, 640);
    background.setColorAt(0, pageColour(id));
    background.setColorAt(1, pageColour(id, 140).darker(220));
    painter.fillRect(image.rect(), background);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 40));
    painter.drawEllipse(QPointF(240, 300), 190, 190);

    painter.setPen(QPen(QColor(0, 0, 0, 150), 6));
    painter.setBrush(Qt::white);
    // The digits are centred in the top 600 rows. Digits 260 high span rows 170 to 430, above the
    // play mark at rows 540 to 600.
    paintNumber(painter, QRectF(0, 0, 480, 600), id, QSizeF(150, 260));

    // A play mark along the bottom, as a cover frame has.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.drawPolygon(QPolygonF({QPointF(215, 540), QPointF(215, 600), QPointF(265, 570)}));
    // Painting ends here, before the image is read for encoding.
    painter.end();
    return encode(image, "jpeg");
}

QByteArray drawAvatar(int id, bool png)
{
    // A PNG gets an alpha channel and a transparent fill, so the corners outside the circle stay
    // see-through. JPEG has no alpha, so they are white.
    QImage image(100, 100, png ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(png ? Qt::transparent : Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QRadialGradient face(QPointF(40, 35), 70);
    face.setColorAt(0, pageColour(id, 200).lighter(130));
    face.setColorAt(1, pageColour(id, 200).darker(160));
    painter.setPen(Qt::NoPen);
    painter.setBrush(face);
    painter.drawEllipse(QRectF(2, 2, 96, 96));

    painter.setPen(QPen(QColor(0, 0, 0, 120), 2));
    painter.setBrush(Qt::white);
    paintNumber(painter, QRectF(0, 0, 100, 100), id, QSizeF(34, 56));
    painter.end();
    return encode(image, png ? "png" : "jpeg");
}

} // namespace pellucor
