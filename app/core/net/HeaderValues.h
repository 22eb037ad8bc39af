#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

namespace pellucor {

// `text` without the blanks and line ends around it, as a header line's
// name or value is read.
QByteArrayView trimmedField(QByteArrayView text);

// A length or a position as HTTP writes it: decimal digits only, no sign, no
// blanks, and a value a file offset can hold; anything else is none.
std::optional<qint64> parseHttpNumber(QByteArrayView text);

// The items of a comma-separated header value, blanks around each dropped and
// empty items skipped, in lower case: "gzip, Chunked" gives gzip and chunked.
QList<QByteArray> headerItems(QByteArrayView value);

// The codings a Content-Encoding value says were applied, identity (no
// coding at all) left out: "gzip, identity" gives gzip.
QList<QByteArray> appliedCodings(QByteArrayView contentEncoding);

// "bytes FIRST-LAST/TOTAL" of a Content-Range, TOTAL possibly "*".
struct ContentRange
{
    qint64 first = -1;
    qint64 last = -1;
    qint64 total = -1; // -1: the server did not say
    bool isValid() const { return first >= 0 && last >= first && (total < 0 || last < total); }
};
ContentRange parseContentRange(QByteArrayView value);

} // namespace pellucor
