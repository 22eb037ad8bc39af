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

// `text` with every half of a surrogate pair that stands alone replaced by
// U+FFFD. A body declared as UTF-16 decodes to such halves as they come, and
// strict readers of UTF-8 or JSON refuse them.
QString withoutLoneSurrogates(QString text);

} // namespace pellucor
