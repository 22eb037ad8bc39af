#include "HandCursor.h"

#include <QPixmap>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

QCursor handCursor()
{
    // Qt cannot read the Windows cursor file, so the hand comes from its PNG
    // twin; the hot spot matches the one stored in hand.cur.
    const QPixmap hand(u":/assets/hand.png"_s);
    if (hand.isNull())
        return QCursor(Qt::PointingHandCursor);
    return QCursor(hand, 5, 0);
}

} // namespace pellucor
