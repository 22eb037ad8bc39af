#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

namespace pellucor::assets {

// Each picture is drawn in window pixels on a canvas of `scale` device pixels
// for each, so one drawing serves every scale.

// The maker's emblem, `side` across, centred in `size`.
QImage emblemImage(QSize size, qreal side, int scale = 1);
// The window's turquoise silk, 800 x 800.
QImage background(int scale);
// White at half opacity with rounded corners.
QImage frostedPanel(QSize size, qreal radius, int scale);
// The band behind the address row, the emblem at its right end.
QImage headerBand(int scale);
// The video site's wordmark, set in `family`.
QImage siteLogo(const QString& family, int scale);
// The play overlay: a veil, a disc and a play mark.
QImage playButton(QColor disc, QColor mark, int scale);

// The pointing hand: 32 x 32 monochrome pixels (black, white, clear), and the
// same hand drawn smooth at 32 x 32 window pixels.
QImage handPixels();
QImage handImage(int scale);
// The hand's hot spot, the index fingertip's top pixel.
inline constexpr QPoint HandHotSpot(5, 0);

} // namespace pellucor::assets
