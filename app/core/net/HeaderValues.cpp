/*
 * Reads the parts of HTTP header values that the transfer checks: comma lists, decimal lengths and
 * byte ranges. The list and range readers trim with trimmedField and read numbers with
 * parseHttpNumber. Malformed input gives an empty or default result, never an error.
 */
#include "net/HeaderValues.h"

#include <charconv>

namespace pellucor {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

QByteArrayView trimmedField(QByteArrayView text)
{
    auto outside = [](char c) { return isBlank(c) || c == '\r' || c == '\n'; };
    while (!text.isEmpty() && outside(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && outside(text.back()))
        text.chop(1);
    return text;
}

std::optional<qint64> parseHttpNumber(QByteArrayView text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Digits are checked first because from_chars would accept a leading minus sign and stop early
    // at other bytes.
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    // from_chars reports a value past qint64 as out of range instead of wrapping.
    qint64 value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

QList<QByteArray> headerItems(QByteArrayView value)
{
    QList<QByteArray> items;
    while (!value.isEmpty()) {
        const qsizetype comma = value.indexOf(',');
        const QByteArrayView item = trimmedField(comma < 0 ? value : value.first(comma));
        if (!item.isEmpty())
            items.append(item.toByteArray().toLower());
        // A trailing comma leaves an empty view, which ends the loop; "a,,b" gives a and b.
        value = comma < 0 ? QByteArrayView() : value.sliced(comma + 1);
    }
    return items;
}

QList<QByteArray> appliedCodings(QByteArrayView contentEncoding)
{
    QList<QByteArray> codings = headerItems(contentEncoding);
    codings.removeAll("identity");
    return codings;
}

ContentRange parseContentRange(QByteArrayView value)
{
    value = trimmedField(value);
    if (!value.startsWith("bytes"))
        return {};
    // Five is the length of "bytes", and a blank must come right after it.
    value = value.sliced(5);
    if (value.isEmpty() || !isBlank(value.front()))
        return {};
    value = trimmedField(value);
    const qsizetype dash = value.indexOf('-');
    const qsizetype slash = value.indexOf('/');
    // FIRST must not be empty and the slash must come after the dash: "0-99/200" gives dash 1 and
    // slash 4, so first 0, last 99, total 200.
    if (dash <= 0 || slash <= dash)
        return {};
    const std::optional<qint64> first = parseHttpNumber(value.first(dash));
    const std::optional<qint64> last = parseHttpNumber(value.sliced(dash + 1, slash - dash - 1));
    const QByteArrayView totalText = value.sliced(slash + 1);
    // An unknown total "*" becomes -1, the same value ContentRange uses when no total was stated.
    const std::optional<qint64> total = totalText == "*" ? std::optional<qint64>(-1) : parseHttpNumber(totalText);
    if (!first || !last || !total)
        return {};
    return {*first, *last, *total};
}

} // namespace pellucor
