// Draws every picture the window shows and writes them, with the resource file
// that lists them, into one folder. Each window picture comes twice: NAME.EXT
// in window pixels, and NAME@2x.EXT drawn by the same code at twice the pixels
// for screens that scale the window up, where Qt finds it by that name; edges
// and text then stay sharp instead of being blown up. A picture the window
// draws smaller than it is stored also comes at each size it is drawn
// (NAME.WxH.EXT), so that the window does not decode and scale the large one
// every time it starts. The output depends only on this code and the
// installed CJK font, so the committed set is regenerated with:
//
//   cmake --build build --target pellucor-make-assets
//   build/tools/assets/pellucor-make-assets app/shell/assets
//
// and committed as it comes out.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLinearGradient>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRadialGradient>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {
namespace {

constexpr double Tau = 2 * std::numbers::pi;

const QColor TurquoiseLight(52, 196, 188);
const QColor TurquoiseDeep(8, 118, 126);
const QColor TurquoiseRim(4, 84, 92);

// `size` is in window pixels and the canvas holds `scale` device pixels for
// each: a painter on it draws in window pixels, so one drawing serves all scales.
QImage transparentCanvas(QSize size, int scale = 1)
{
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    return image;
}

void prepare(QPainter& painter)
{
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
}

// ---------------------------------------------------------------------------
// The maker's emblem: a turquoise disc with a white ring and a rounded "V"
// whose right arm sweeps up further than the left, like a tick in motion.

void drawEmblem(QPainter& painter, const QRectF& box)
{
    const qreal side = std::min(box.width(), box.height());
    const QPointF centre = box.center();
    const qreal r = side / 2;
    // Below this size the ring and the sheen turn into mud, so the small icons
    // keep only the disc and a bolder V.
    const bool small = side < 24;

    painter.save();
    prepare(painter);

    const qreal rimWidth = std::max<qreal>(1.0, side * 0.022);
    const qreal discRadius = r - rimWidth / 2 - (small ? 0.0 : side * 0.004);
    QLinearGradient fill(centre + QPointF(-r, -r), centre + QPointF(r, r));
    fill.setColorAt(0, TurquoiseLight);
    fill.setColorAt(1, TurquoiseDeep);
    painter.setPen(QPen(TurquoiseRim, rimWidth));
    painter.setBrush(fill);
    painter.drawEllipse(centre, discRadius, discRadius);

    if (!small) {
        QRadialGradient sheen(centre + QPointF(-0.35 * r, -0.45 * r), 0.9 * r);
        sheen.setColorAt(0, QColor(255, 255, 255, 70));
        sheen.setColorAt(1, QColor(255, 255, 255, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(sheen);
        painter.drawEllipse(centre, discRadius - rimWidth / 2, discRadius - rimWidth / 2);

        const qreal ringRadius = r * 0.83;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(255, 255, 255, 235), side * 0.036));
        painter.drawEllipse(centre, ringRadius, ringRadius);
    }

    const qreal u = small ? r * 1.1 : r; // the V fills more of a small disc
    QPainterPath vee;
    vee.moveTo(centre + QPointF(-0.40 * u, -0.30 * u));
    vee.quadTo(centre + QPointF(-0.20 * u, 0.05 * u), centre + QPointF(-0.04 * u, 0.38 * u));
    vee.quadTo(centre + QPointF(0.16 * u, 0.00 * u), centre + QPointF(0.46 * u, -0.40 * u));
    QPen stroke(Qt::white, small ? 0.26 * r : 0.17 * r, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setBrush(Qt::NoBrush);
    if (!small) {
        // A faint shade under the V lifts it off the disc.
        QPen shade = stroke;
        shade.setColor(QColor(0, 60, 66, 70));
        painter.setPen(shade);
        painter.drawPath(vee.translated(0, side * 0.012));
    }
    painter.setPen(stroke);
    painter.drawPath(vee);
    painter.restore();
}

QImage emblemImage(QSize size, qreal side, int scale = 1)
{
    QImage image = transparentCanvas(size, scale);
    QPainter painter(&image);
    const QRectF box((size.width() - side) / 2, (size.height() - side) / 2, side, side);
    drawEmblem(painter, box);
    return image;
}

// ---------------------------------------------------------------------------
// The window's background: a turquoise gradient crossed by soft silk folds. It
// stays in the middle tones so white text reads anywhere on it.

int clampByte(double value)
{
    return std::clamp(static_cast<int>(std::lround(value)), 0, 255);
}

QImage background(int scale)
{
    constexpr int Side = 800;
    QImage image(Side * scale, Side * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    // Every pixel samples the pattern at its centre, with the pattern lying half
    // a window pixel up and left as the window-pixel picture has always had it,
    // so the two pictures line up exactly.
    auto windowPixel = [scale](int device) { return (device + 0.5) / scale - 0.5; };
    const std::array<double, 3> top{40, 170, 168};
    const std::array<double, 3> bottom{10, 104, 116};
    // Folds catch a pale aqua rather than white, so the sheen stays silk-like
    // instead of turning grey.
    const std::array<double, 3> sheen{200, 248, 242};
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const double fx = windowPixel(x) / Side;
            const double fy = windowPixel(y) / Side;
            // The folds run diagonally; two slow waves bend them so they flow
            // instead of looking ruled.
            const double warp = 0.09 * std::sin(Tau * (1.1 * fy + 0.35 * fx) + 0.6)
                + 0.05 * std::sin(Tau * (1.9 * fx - 0.8 * fy) + 2.1);
            const double along = 0.75 * fx + 0.55 * fy + warp;
            const double wave = 0.5 + 0.5 * std::sin(Tau * 2.3 * along);
            const double fine = std::sin(Tau * (7.0 * along + 0.4 * fy));
            const double highlight = std::pow(wave, 7.0) * 0.20 + 0.015 * fine;
            const double shadow = std::pow(1.0 - wave, 3.0) * 0.12;
            const double t = std::clamp(0.58 * fy + 0.42 * fx, 0.0, 1.0);
            // A fixed pattern of +-0.5 keeps the smooth ramps from banding; it
            // stays one device pixel fine at every scale.
            const double dither = (((x * 7 + y * 13) ^ (x * y)) & 3) / 4.0 - 0.375;
            std::array<int, 3> out{};
            for (int c = 0; c < 3; ++c) {
                const double base = top[c] + (bottom[c] - top[c]) * t;
                out[c] = clampByte(base + highlight * (sheen[c] - base) - shadow * base + dither);
            }
            line[x] = qRgb(out[0], out[1], out[2]);
        }
    }
    return image;
}

// ---------------------------------------------------------------------------
// The frosted panels the controls sit on.

constexpr QColor FrostedWhite(255, 255, 255, 128);

QImage frostedPanel(QSize size, qreal radius, int scale)
{
    QImage image = transparentCanvas(size, scale);
    QPainter painter(&image);
    prepare(painter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(FrostedWhite);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    return image;
}

QImage headerBand(int scale)
{
    const QSize size(1417, 120);
    QImage image = frostedPanel(size, 24, scale);
    QPainter painter(&image);
    constexpr qreal Side = 100;
    const qreal margin = (size.height() - Side) / 2;
    drawEmblem(painter, QRectF(size.width() - margin - Side - 14, margin, Side, Side));
    return image;
}

// ---------------------------------------------------------------------------
// A plain wordmark for the video site, our own drawing: a film frame with a
// play mark beside the name.

QImage softShadow(const QImage& shape, int spread)
{
    // Shrinking and growing back with smooth filtering is a cheap blur that
    // gives the same result on every run.
    const QSize small(shape.width() / spread, shape.height() / spread);
    return shape.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .scaled(shape.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage siteLogo(const QString& family, int scale)
{
    const QSize size(240, 92);
    QImage marks = transparentCanvas(size, scale);
    {
        QPainter painter(&marks);
        prepare(painter);

        const QRectF frame(6, 16, 60, 60);
        QPainterPath glyph;
        glyph.addRoundedRect(frame, 15, 15);
        // The frame's sprocket holes and the play mark are cut out, so the
        // ground shows through them.
        for (int i = 0; i < 3; ++i) {
            const qreal y = frame.top() + 12 + i * 15;
            glyph.addRoundedRect(QRectF(frame.left() + 5, y, 6, 7), 1.5, 1.5);
            glyph.addRoundedRect(QRectF(frame.right() - 11, y, 6, 7), 1.5, 1.5);
        }
        QPainterPath play;
        const QPointF c = frame.center() + QPointF(2, 0);
        play.moveTo(c + QPointF(-9, -12));
        play.lineTo(c + QPointF(12, 0));
        play.lineTo(c + QPointF(-9, 12));
        play.closeSubpath();
        QPainterPathStroker round;
        round.setWidth(4);
        round.setJoinStyle(Qt::RoundJoin);
        glyph = glyph.subtracted(play.united(round.createStroke(play)));
        painter.fillPath(glyph, Qt::white);

        QFont name(family);
        name.setPixelSize(36);
        name.setWeight(QFont::Bold);
        name.setHintingPreference(QFont::PreferNoHinting);
        name.setStyleStrategy(QFont::PreferAntialias);
        painter.setFont(name);
        painter.setPen(Qt::white);
        const QRectF nameBox(76, 10, 160, 48);
        painter.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter, u"快手视频"_s);

        QFont tag(family);
        tag.setPixelSize(12);
        tag.setWeight(QFont::Medium);
        tag.setLetterSpacing(QFont::AbsoluteSpacing, 3.2);
        tag.setHintingPreference(QFont::PreferNoHinting);
        painter.setFont(tag);
        painter.setPen(QColor(255, 255, 255, 225));
        painter.drawText(QRectF(78, 58, 160, 20), Qt::AlignLeft | Qt::AlignVCenter, u"SHORT VIDEO"_s);
    }

    // Dark turquoise shade under the white marks keeps them legible on light
    // parts of the background.
    QImage shade = transparentCanvas(size, scale);
    {
        QPainter painter(&shade);
        painter.drawImage(QPointF(1, 2), marks);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRect(QPoint(0, 0), size), QColor(0, 56, 62, 150));
    }
    QImage image = transparentCanvas(size, scale);
    QPainter painter(&image);
    // Shrinking by three window pixels at every scale keeps the same blur.
    painter.drawImage(0, 0, softShadow(shade, 3 * scale));
    painter.drawImage(0, 0, marks);
    return image;
}

// ---------------------------------------------------------------------------
// The play button laid over the video still, idle and under the pointer. The
// disc, ring and triangle replace what lies beneath them instead of blending
// with it, so each carries exactly its own alpha.

QImage playButton(QColor disc, QColor mark, int scale)
{
    const QSize size(385, 405);
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(QColor(0, 0, 0, 64));
    QPainter painter(&image);
    prepare(painter);
    painter.setCompositionMode(QPainter::CompositionMode_Source);

    const QPointF centre(size.width() / 2.0, size.height() / 2.0);
    constexpr qreal Radius = 55;
    painter.setPen(Qt::NoPen);
    painter.setBrush(disc);
    painter.drawEllipse(centre, Radius, Radius);

    constexpr qreal RingWidth = 4;
    QPainterPath ring;
    ring.addEllipse(centre, Radius - 1, Radius - 1);
    ring.addEllipse(centre, Radius - 1 - RingWidth, Radius - 1 - RingWidth);

    // The triangle's centroid sits a little right of the disc's centre, where
    // the eye expects it.
    QPainterPath triangle;
    const QPointF c = centre + QPointF(4, 0);
    triangle.moveTo(c + QPointF(-14, -21));
    triangle.lineTo(c + QPointF(22, 0));
    triangle.lineTo(c + QPointF(-14, 21));
    triangle.closeSubpath();
    QPainterPathStroker round;
    round.setWidth(6);
    round.setJoinStyle(Qt::RoundJoin);
    const QPainterPath marks = ring.united(triangle.united(round.createStroke(triangle)));
    painter.fillPath(marks, mark);
    return image;
}

// ---------------------------------------------------------------------------
// The pointing hand: one monochrome 32x32 picture, drawn pixel by pixel since
// a cursor that small must be crisp. '#' is black, 'o' white, '.' clear. The
// index fingertip's top pixel is the hot spot; in the larger pictures it is the
// same point, (10, 0) at twice the size.

constexpr QPoint HandHotSpot(5, 0);

constexpr std::array<const char*, 32> HandRows{
    "....###.........................", //
    "...#ooo#........................", //
    "...#ooo#........................", //
    "...#ooo#........................", //
    "...#ooo#........................", //
    "...#ooo#........................", //
    "...#ooo####.....................", //
    "...#ooo#ooo####.................", //
    "...#ooo#ooo#ooo###..............", //
    "...#ooo#ooo#ooo#oo#.............", //
    "##.#ooo#ooo#ooo#oo#.............", //
    "#o##ooo#ooo#ooo#oo#.............", //
    "#oo#ooo#ooo#ooo#oo#.............", //
    "#ooo#oooooooooooooo#............", //
    ".#oo#oooooooooooooo#............", //
    ".#ooooooooooooooooo#............", //
    "..#oooooooooooooooo#............", //
    "..#oooooooooooooooo#............", //
    "...#ooooooooooooooo#............", //
    "...#oooooooooooooo#.............", //
    "....#ooooooooooooo#.............", //
    "....#ooooooooooooo#.............", //
    ".....#ooooooooooo#..............", //
    ".....#############..............", //
    "................................", //
    "................................", //
    "................................", //
    "................................", //
    "................................", //
    "................................", //
    "................................", //
    "................................", //
};

QImage handPixels()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const char cell = HandRows[y][x];
            image.setPixel(x, y, cell == '#' ? qRgba(0, 0, 0, 255) : cell == 'o' ? qRgba(255, 255, 255, 255) : 0);
        }
    }
    return image;
}

// The same hand as strokes in the table's units, for the larger pictures that
// have pixels enough for smooth edges. Every outline runs through the centres
// of the table's '#' cells and is one cell wide, so each edge lands where the
// table puts it and the staircases become the slopes they stand for.
QPainterPath handOutline()
{
    QPainterPath hand;
    // Up the index finger from where the thumb meets it, then over each
    // fingertip in turn.
    hand.moveTo(3.5, 12.5);
    hand.lineTo(3.5, 1.5);
    hand.quadTo(3.5, 0.5, 4.5, 0.5);
    hand.lineTo(6.5, 0.5);
    hand.quadTo(7.5, 0.5, 7.5, 1.5);
    hand.lineTo(7.5, 6.5);
    hand.lineTo(10.5, 6.5);
    hand.quadTo(11.5, 6.5, 11.5, 7.5);
    hand.lineTo(14.5, 7.5);
    hand.quadTo(15.5, 7.5, 15.5, 8.5);
    hand.lineTo(17.5, 8.5);
    hand.quadTo(18.5, 8.5, 18.5, 9.5);
    // Down the little finger and the palm's edge to the cuff.
    hand.lineTo(18.5, 12.5);
    hand.lineTo(19.5, 13.5);
    hand.lineTo(19.5, 18.5);
    hand.cubicTo(19.5, 20.5, 17.5, 21.5, 17.5, 23.5);
    hand.lineTo(5.75, 23.5);
    // Up the thumb's outer slope, through the middle of the table's steps,
    // round its tip and back to the index finger.
    hand.lineTo(0.5, 13);
    hand.lineTo(0.5, 11.5);
    hand.quadTo(0.5, 10.5, 1.5, 10.5);
    hand.closeSubpath();
    return hand;
}

QPainterPath handCreases()
{
    QPainterPath creases;
    // The finger creases stop where the table's palm row starts, at 13.
    for (const auto& [x, top] : {std::pair{7.5, 6.5}, std::pair{11.5, 7.5}, std::pair{15.5, 8.5}}) {
        creases.moveTo(x, top);
        creases.lineTo(x, 13);
    }
    creases.moveTo(3.5, 12.5);
    creases.lineTo(4.5, 13.5);
    creases.lineTo(4.5, 15);
    return creases;
}

QImage handImage(int scale)
{
    if (scale == 1)
        return handPixels();
    QImage image = transparentCanvas(QSize(32, 32), scale);
    QPainter painter(&image);
    prepare(painter);
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    painter.setBrush(Qt::white);
    painter.drawPath(handOutline());
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(handCreases());
    return image;
}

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

int rowBytes(int width, int bits)
{
    return ((width * bits + 31) / 32) * 4;
}

// Windows' containers are little-endian throughout.
class LittleEndianWriter : public QDataStream
{
public:
    explicit LittleEndianWriter(QByteArray* bytes)
        : QDataStream(bytes, QIODevice::WriteOnly | QIODevice::Append)
    {
        setByteOrder(QDataStream::LittleEndian);
    }
};

void writeInfoHeader(QDataStream& out, QSize size, int bits, int paletteSize, int imageBytes)
{
    out << quint32(40) << qint32(size.width()) << qint32(size.height() * 2) << quint16(1) << quint16(bits)
        << quint32(0) // uncompressed
        << quint32(imageBytes) << qint32(0) << qint32(0) << quint32(paletteSize) << quint32(0);
}

// Transparent pixels leave the screen as it is only where AND is 1 and XOR is
// black, so every paletted image keeps black at index 0 for them.
bool isClear(QRgb pixel)
{
    return qAlpha(pixel) < 128;
}

QByteArray andMask(const QImage& image)
{
    const int stride = rowBytes(image.width(), 1);
    QByteArray mask(stride * image.height(), '\0');
    for (int y = 0; y < image.height(); ++y) {
        char* row = mask.data() + (image.height() - 1 - y) * stride;
        for (int x = 0; x < image.width(); ++x) {
            if (isClear(image.pixel(x, y)))
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        }
    }
    return mask;
}

// Median cut over the opaque pixels: deterministic, and for an emblem of a few
// hues it keeps the ramp between turquoise and white that the edges need.
QList<QRgb> medianCutPalette(const QImage& image, int colours)
{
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
    QList<Box> boxes{{0, pixels.size()}};
    while (boxes.size() < colours) {
        qsizetype pick = -1;
        int pickRange = 0;
        int pickChannel = 0;
        for (qsizetype i = 0; i < boxes.size(); ++i) {
            int range = 0;
            const int c = widest(boxes[i], &range);
            if (boxes[i].end - boxes[i].begin > 1 && range > pickRange) {
                pick = i;
                pickRange = range;
                pickChannel = c;
            }
        }
        if (pick < 0)
            break;
        const Box box = boxes[pick];
        auto first = pixels.begin() + box.begin;
        auto last = pixels.begin() + box.end;
        std::sort(first, last, [&](QRgb a, QRgb b) {
            return channel(a, pickChannel) != channel(b, pickChannel)
                ? channel(a, pickChannel) < channel(b, pickChannel)
                : a < b;
        });
        const qsizetype middle = box.begin + (box.end - box.begin) / 2;
        boxes[pick] = {box.begin, middle};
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
        palette.append(qRgb(int((sum[0] + n / 2) / n), int((sum[1] + n / 2) / n), int((sum[2] + n / 2) / n)));
    }
    return palette;
}

int nearest(const QList<QRgb>& palette, QRgb pixel)
{
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (qsizetype i = 0; i < palette.size(); ++i) {
        const int dr = qRed(palette[i]) - qRed(pixel);
        const int dg = qGreen(palette[i]) - qGreen(pixel);
        const int db = qBlue(palette[i]) - qBlue(pixel);
        const int distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = int(i);
        }
    }
    return best;
}

DibImage palettedDib(const QImage& picture, int bits)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const int tableSize = 1 << bits;
    QList<QRgb> palette{qRgb(0, 0, 0)};
    palette.append(medianCutPalette(image, tableSize - 1));

    const int stride = rowBytes(image.width(), bits);
    QByteArray pixels(stride * image.height(), '\0');
    for (int y = 0; y < image.height(); ++y) {
        char* row = pixels.data() + (image.height() - 1 - y) * stride;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const int index = isClear(pixel) ? 0 : nearest(palette, pixel);
            if (bits == 8) {
                row[x] = char(index);
            } else {
                const int shift = x % 2 == 0 ? 4 : 0;
                row[x / 2] = char(row[x / 2] | (index << shift));
            }
        }
    }
    const QByteArray mask = andMask(image);

    DibImage dib;
    dib.bits = bits;
    dib.colourCount = tableSize < 256 ? tableSize : 0;
    LittleEndianWriter out(&dib.data);
    writeInfoHeader(out, image.size(), bits, tableSize, int(pixels.size() + mask.size()));
    for (int i = 0; i < tableSize; ++i) {
        const QRgb colour = i < palette.size() ? palette[i] : 0;
        out << quint8(qBlue(colour)) << quint8(qGreen(colour)) << quint8(qRed(colour)) << quint8(0);
    }
    out.writeRawData(pixels.constData(), int(pixels.size()));
    out.writeRawData(mask.constData(), int(mask.size()));
    return dib;
}

DibImage trueColourDib(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    DibImage dib;
    dib.bits = 32;
    const QByteArray mask = andMask(image);
    LittleEndianWriter out(&dib.data);
    writeInfoHeader(out, image.size(), 32, 0, int(image.width() * 4 * image.height() + mask.size()));
    for (int y = image.height() - 1; y >= 0; --y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            out << quint8(qBlue(pixel)) << quint8(qGreen(pixel)) << quint8(qRed(pixel)) << quint8(qAlpha(pixel));
        }
    }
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

QByteArray iconContainer(quint16 type, const QList<DirectoryEntry>& entries)
{
    QByteArray bytes;
    LittleEndianWriter out(&bytes);
    out << quint16(0) << type << quint16(entries.size());
    quint32 offset = 6 + 16 * quint32(entries.size());
    for (const DirectoryEntry& entry : entries) {
        // 256 is written as 0: the field is one byte.
        out << quint8(entry.size.width() & 0xff) << quint8(entry.size.height() & 0xff) << quint8(entry.dib.colourCount)
            << quint8(0) << entry.first << entry.second << quint32(entry.dib.data.size()) << offset;
        offset += quint32(entry.dib.data.size());
    }
    for (const DirectoryEntry& entry : entries)
        out.writeRawData(entry.dib.data.constData(), int(entry.dib.data.size()));
    return bytes;
}

QByteArray programIcon()
{
    QList<DirectoryEntry> entries;
    for (int side : {48, 32, 16}) {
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
            if (HandRows[y][x] == 'o')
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
    out << quint32(0x00000000) << quint32(0x00ffffff);
    out.writeRawData(pixels.constData(), int(pixels.size()));
    out.writeRawData(mask.constData(), int(mask.size()));
    entry.first = quint16(HandHotSpot.x());
    entry.second = quint16(HandHotSpot.y());
    return iconContainer(2, {entry});
}

// ---------------------------------------------------------------------------

class Output
{
public:
    explicit Output(const QDir& folder)
        : m_folder(folder)
    {
    }

    bool image(const QString& name, const QImage& image, const QByteArray& format, int quality = -1)
    {
        m_lastWritten.clear();
        QBuffer buffer(&m_lastWritten);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        writer.setQuality(quality);
        // PNGs are stored unpremultiplied; converting first spares the writer
        // from guessing and keeps the file identical from run to run.
        const QImage stored = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32) : image;
        if (!writer.write(stored))
            return fail(name, writer.errorString());
        return bytes(name, m_lastWritten);
    }

    // A window picture at each device pixel ratio the window may have, named
    // as Qt looks for them: NAME@2x.EXT beside NAME.EXT. The program icon is
    // not one of them; its files carry their own sizes.
    //
    // A picture the window draws smaller than it is stored also comes ready at
    // each size it is drawn, in pixels (NAME.WxH.EXT, from NAME.EXT at 1x and
    // from NAME@2x.EXT at 2x), scaled the way the window would scale it: the
    // window then starts by decoding small files instead of large ones.
    bool scaled(const QString& name,
                const std::function<QImage(int)>& draw,
                const QByteArray& format,
                int quality = -1,
                const QList<QSize>& shownSizes = {})
    {
        const qsizetype dot = name.lastIndexOf(u'.');
        bool ok = true;
        for (int scale : {1, 2}) {
            const QString scaledName = scale == 1 ? name : name.left(dot) + u"@%1x"_s.arg(scale) + name.mid(dot);
            ok = ok && image(scaledName, draw(scale), format, quality);
            const QByteArray storedBytes = m_lastWritten;
            for (const QSize& shown : shownSizes) {
                const QSize pixels = shown * scale;
                const QString fittedName
                    = name.left(dot) + u".%1x%2"_s.arg(pixels.width()).arg(pixels.height()) + name.mid(dot);
                // Decoded from the stored bytes at that size, as the window
                // would decode them.
                QBuffer buffer;
                buffer.setData(storedBytes);
                buffer.open(QIODevice::ReadOnly);
                QImageReader reader(&buffer, format);
                reader.setScaledSize(pixels);
                const QImage fitted = reader.read();
                if (fitted.isNull())
                    return fail(fittedName, reader.errorString());
                ok = ok && image(fittedName, fitted, format, quality);
            }
        }
        return ok;
    }

    bool bytes(const QString& name, const QByteArray& data)
    {
        QSaveFile file(m_folder.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            return fail(name, file.errorString());
        return commit(name, file);
    }

    const QStringList& written() const { return m_written; }

private:
    bool commit(const QString& name, QSaveFile& file)
    {
        if (!file.commit())
            return fail(name, file.errorString());
        m_written.append(name);
        return true;
    }

    static bool fail(const QString& name, const QString& why)
    {
        QTextStream(stderr) << "pellucor-make-assets: cannot write " << name << ": " << why << Qt::endl;
        return false;
    }

    QDir m_folder;
    QStringList m_written;
    QByteArray m_lastWritten; // the bytes of the last picture written
};

QByteArray resourceFile(const QStringList& names)
{
    QString text = u"<!DOCTYPE RCC>\n<!-- Written by tools/assets/make-assets.cpp; regenerate instead of editing. -->\n"
                   u"<RCC version=\"1.0\">\n    <qresource prefix=\"/assets\">\n"_s;
    for (const QString& name : names)
        text += u"        <file>"_s + name + u"</file>\n"_s;
    text += u"    </qresource>\n</RCC>\n"_s;
    return text.toUtf8();
}

QString chineseFamily()
{
    const QStringList families = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    const QString preferred = u"Noto Sans CJK SC"_s;
    if (families.contains(preferred))
        return preferred;
    return families.isEmpty() ? QString() : families.first();
}

int run(const QString& folderPath)
{
    const QString family = chineseFamily();
    if (family.isEmpty()) {
        QTextStream(stderr)
            << "pellucor-make-assets: no font family with Simplified Chinese glyphs is available to Qt; "
               "the site's wordmark needs one (for example Noto Sans CJK SC from fonts-noto-cjk)"
            << Qt::endl;
        return 1;
    }
    QDir folder(folderPath);
    if (!folder.mkpath(u"."_s)) {
        QTextStream(stderr) << "pellucor-make-assets: cannot create " << folderPath << Qt::endl;
        return 1;
    }

    auto buttonPanel = [](int scale) { return frostedPanel(QSize(1417, 816), 32, scale); };
    auto logo = [&family](int scale) { return siteLogo(family, scale); };
    auto playNormal = [](int scale) { return playButton(QColor(10, 16, 18, 179), QColor(255, 255, 255, 255), scale); };
    auto playHover = [](int scale) { return playButton(QColor(10, 16, 18, 137), QColor(228, 228, 228, 186), scale); };
    auto emblem = [](int scale) { return emblemImage(QSize(380, 400), 340, scale); };

    Output out(folder);
    bool ok = out.scaled(u"background.jpg"_s, background, "jpeg", 92);
    ok = ok && out.bytes(u"pellucor.ico"_s, programIcon());
    for (int side : {16, 32, 48, 64, 128, 256})
        ok = ok && out.image(u"icon-%1.png"_s.arg(side), emblemImage(QSize(side, side), side), "png");
    // The sizes the window draws them at (aicAlphaImage6 and 7, 4, 1 and 2).
    ok = ok && out.scaled(u"header-band.png"_s, headerBand, "png", -1, {{756, 64}, {649, 55}});
    ok = ok && out.scaled(u"button-panel.png"_s, buttonPanel, "png", -1, {{238, 137}});
    ok = ok && out.scaled(u"site-logo.png"_s, logo, "png");
    ok = ok && out.scaled(u"play-normal.png"_s, playNormal, "png", -1, {{377, 397}});
    ok = ok && out.scaled(u"play-hover.png"_s, playHover, "png", -1, {{377, 397}});
    ok = ok && out.scaled(u"emblem.png"_s, emblem, "png");
    ok = ok && out.bytes(u"hand.cur"_s, handCursor());
    ok = ok && out.scaled(u"hand.png"_s, handImage, "png");
    ok = ok && out.bytes(u"assets.qrc"_s, resourceFile(out.written()));
    if (!ok)
        return 1;
    QTextStream(stdout) << "wrote " << out.written().size() << " files to " << folder.absolutePath() << Qt::endl;
    return 0;
}

} // namespace
} // namespace pellucor

int main(int argc, char** argv)
{
    // Fonts need a GUI application but no screen; the offscreen platform also
    // keeps text rendering the same whether or not a display is around.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: pellucor-make-assets OUTPUT-FOLDER" << Qt::endl;
        return 2;
    }
    return pellucor::run(args.at(1));
}
