#pragma once

#include <QByteArray>

namespace pellucor {

// The sample pictures, drawn rather than shipped. Each carries its page's number
// in its own colours, so a picture shown for the wrong page is easy to spot.
// Empty when the image format cannot be written.
QByteArray drawPoster(int id); // 480x640 JPEG
QByteArray drawAvatar(int id, bool png); // 100x100 JPEG or PNG

} // namespace pellucor
