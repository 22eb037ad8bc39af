// The window's pictures, drawn: the emblem, the background, the frosted
// panels, the site's logo, the play overlays and the pointing hand.

#include "assets/Drawings.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

using namespace Qt::Literals::StringLiterals;

namespace pellucor::assets {

constexpr double Tau = 2 * std::numbers::pi;

const QColor TurquoiseLight(52, 196, 188);
const QColor TurquoiseDeep(8, 118, 126);
const QColor TurquoiseRim(4, 84, 92);

// `size` is in window pixels and the canvas holds `scale` device pixels for
// each: a painter on it draws in window pixels, so one drawing serves all scales.
static QImage transparentCanvas(QSize size, int scale = 1)
{
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    return image;
}

static void prepare(QPainter& painter)
{
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
}

// ---------------------------------------------------------------------------
// The maker's emblem: a turquoise disc with a white ring and a rounded "V"
// whose right arm sweeps up further than the left, like a tick in motion.

static void drawEmblem(QPainter& painter, const QRectF& box)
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

QImage emblemImage(QSize size, qreal side, int scale)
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

static int clampByte(double value)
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

static QImage softShadow(const QImage& shape, int spread)
{
    // Shrinking and growing back with smooth filtering is a cheap blur that
    // gives the same result on every run.
    const QSize small(shape.width() / spread, shape.height() / spread);
    return shape.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .scaled(shape.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// A play triangle with corners rounded by `rounding`: its back `back` left of
// `centre`, `half` high either way, its tip `reach` right of it.
static QPainterPath roundedPlayTriangle(QPointF centre, qreal back, qreal reach, qreal half, qreal rounding)
{
    QPainterPath triangle;
    triangle.moveTo(centre + QPointF(-back, -half));
    triangle.lineTo(centre + QPointF(reach, 0));
    triangle.lineTo(centre + QPointF(-back, half));
    triangle.closeSubpath();
    QPainterPathStroker round;
    round.setWidth(rounding);
    round.setJoinStyle(Qt::RoundJoin);
    return triangle.united(round.createStroke(triangle));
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
        glyph = glyph.subtracted(roundedPlayTriangle(frame.center() + QPointF(2, 0), 9, 12, 12, 4));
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
    const QPainterPath marks = ring.united(roundedPlayTriangle(centre + QPointF(4, 0), 14, 22, 21, 6));
    painter.fillPath(marks, mark);
    return image;
}

// ---------------------------------------------------------------------------
// The pointing hand: one monochrome 32x32 picture, drawn pixel by pixel since
// a cursor that small must be crisp. '#' is black, 'o' white, '.' clear. The
// index fingertip's top pixel is the hot spot; in the larger pictures it is the
// same point, (10, 0) at twice the size.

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
static QPainterPath handOutline()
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

static QPainterPath handCreases()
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

} // namespace pellucor::assets
