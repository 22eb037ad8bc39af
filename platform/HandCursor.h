#pragma once

#include <QCursor>
#include <QPixmap>
#include <QPoint>

namespace pellucor {

// The pointing hand shown over clickable pictures: `picture` with its hot spot
// on the fingertip at `hotSpot`, or the system's pointing hand when there is no
// picture.
QCursor handCursor(const QPixmap& picture, QPoint hotSpot);

} // namespace pellucor
