/*
 * Formats byte counts and speeds in units of 1024, and parses a byte rate that may end in a k, m
 * or g suffix.
 */
#include "downloads/ByteSizes.h"

#include <algorithm>
#include <array>

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

QString formatBytes(qint64 bytes)
{
    if (bytes < 1024)
        return u"%1 B"_s.arg(bytes);
    static const std::array<QString, 4> units{u"KB"_s, u"MB"_s, u"GB"_s, u"TB"_s};
    double value = double(bytes) / 1024.0;
    std::size_t unit = 0;
    // Divides by 1024 until the value is under 1024 or the unit is TB, so 1536 bytes becomes "1.5
    // KB" and 3145728 becomes "3.0 MB".
    while (value >= 1024.0 && unit + 1 < units.size()) {
        value /= 1024.0;
        ++unit;
    }
    return u"%1 %2"_s.arg(value, 0, 'f', 1).arg(units[unit]);
}

QString formatSpeed(double bytesPerSecond)
{
    return formatBytes(qint64(bytesPerSecond)) + u"/s"_s;
}

std::optional<qint64> parseByteRate(const QString& text)
{
    QString number = text;
    double unit = 1;
    if (!number.isEmpty()) {
        // The suffix is matched without regard to case, and it is chopped only when it is k, m or
        // g.
        switch (number.back().toLower().unicode()) {
        case u'k':
            unit = 1024.0;
            break;
        case u'm':
            unit = 1024.0 * 1024.0;
            break;
        case u'g':
            unit = 1024.0 * 1024.0 * 1024.0;
            break;
        default:
            break;
        }
        if (unit > 1)
            number.chop(1);
    }
    // Digits and one point only: no sign, no exponent, no blanks.
    const bool plain = !number.isEmpty() && number.count(u'.') <= 1
        && std::all_of(number.cbegin(), number.cend(), [](QChar c) { return c == u'.' || (c >= u'0' && c <= u'9'); });
    bool ok = false;
    const double bytes = plain ? number.toDouble(&ok) * unit : 0;
    // Rejects an empty text, a bare suffix, a lone point, and rates under 1 or over 1e15, so
    // "1.5k" gives 1536 while "0.5" fails.
    if (!ok || bytes < 1 || bytes > 1e15)
        return std::nullopt;
    return qint64(bytes);
}

} // namespace pellucor
