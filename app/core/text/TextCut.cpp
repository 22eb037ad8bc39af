/*
 * Cuts texts to a number of UTF-16 units; shortened and endsOf both cut their front through
 * firstWhole.
 */
#include "text/TextCut.h"

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

QString firstWhole(const QString& text, qsizetype keep)
{
    if (text.size() <= keep)
        return text;
    if (keep > 0 && text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.first(keep);
}

QString shortened(const QString& text, qsizetype keep)
{
    if (text.size() <= keep)
        return text;
    return firstWhole(text, keep) + u".."_s;
}

QString endsOf(const QString& text, qsizetype keep)
{
    if (text.size() <= keep)
        return text;
    qsizetype tail = keep / 2;
    // With keep = 7 the tail takes the last 3 units; if the first of them is a pair's low half,
    // the tail drops it.
    if (text.at(text.size() - tail).isLowSurrogate())
        --tail;
    return firstWhole(text, keep / 2) + text.last(tail);
}

} // namespace pellucor
