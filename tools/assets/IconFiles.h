#pragma once

#include <QByteArray>

namespace pellucor::assets {

// The program icon: the emblem at 48, 32 and 16 pixels, each in 16 colours,
// 256 colours and 32-bit colour with alpha.
QByteArray programIcon();
// The pointing hand as a monochrome 32 x 32 cursor with its hot spot.
QByteArray handCursor();

} // namespace pellucor::assets
