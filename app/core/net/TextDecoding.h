#pragma once

#include <QByteArray>
#include <QString>

namespace pellucor {

// The charset named by a Content-Type header value ("text/html; charset=GBK"),
// or an empty array when none is named.
QByteArray charsetFromContentType(const QByteArray& contentType);

// The charset a page declares in its first 1,024 bytes, found as browsers find
// it: the first <meta charset=...>, or <meta http-equiv="Content-Type"
// content="...; charset=...">, outside comments, that names a charset this
// program can decode; a UTF-16 name counts as UTF-8 there. Empty when none does.
QByteArray charsetDeclaredInPage(QByteArrayView body);

// Decodes a response body by the charset the response declares or, when it
// declares none that is known, by its byte order mark or else the charset the
// page declares (see above); UTF-8 when none of them says. Invalid sequences
// become U+FFFD.
QString decodeBody(const QByteArray& body, const QByteArray& charset);

// `text` with every half of a surrogate pair that stands alone replaced by
// U+FFFD. A body declared as UTF-16 decodes to such halves as they come, and
// strict readers of UTF-8 or JSON refuse them.
QString withoutLoneSurrogates(QString text);

} // namespace pellucor
