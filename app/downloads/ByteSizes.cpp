/*
 * Turns byte counts and rates into short text: below 1024 as whole bytes, otherwise divided by
 * 1024 per step up to TB, with one decimal.
 */
#include "downloads/ByteSizes.h"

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
    // The loop stops at TB, so 2^50 bytes reads "1024.0 TB".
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

} // namespace pellucor
