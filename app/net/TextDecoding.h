#pragma once

#include <QByteArray>
#include <QString>

namespace pellucor {

// The charset named by a Content-Type header value ("text/html; charset=GBK"),
// or an empty array when none is named.
QByteArray charsetFromContentType(const QByteArray& contentType);

// Decodes a response body by its declared charset; UTF-8 when none is declared
// or the declared one is unknown. Invalid sequences become U+FFFD.
QString decodeBody(const QByteArray& body, const QByteArray& charset);

} // namespace pellucor
