#pragma once

#include <QCursor>

namespace pellucor {

// The pointing hand shown over clickable pictures, hot spot on the fingertip.
// Its picture is the application's resource ":/assets/hand.png"; a program
// built without that resource gets the system's pointing hand instead.
QCursor handCursor();

} // namespace pellucor
