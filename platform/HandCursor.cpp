/*
 * Makes a cursor from a pixmap and hot spot, or the system hand when null.
 */
#include "platform/HandCursor.h"

namespace pellucor {

QCursor handCursor(const QPixmap& picture, QPoint hotSpot)
{
    if (picture.isNull())
        return QCursor(Qt::PointingHandCursor);
    return QCursor(picture, hotSpot.x(), hotSpot.y());
}

} // namespace pellucor
