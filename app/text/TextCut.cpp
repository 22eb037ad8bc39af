#include "text/TextCut.h"

using namespace Qt::Literals::StringLiterals;

namespace pellucor {

QString shortened(const QString& text, qsizetype keep)
{
    if (text.size() <= keep)
        return text;
    // Half a surrogate pair is no character and not valid text anywhere it goes:
    // the text ends before the pair instead.
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.first(keep) + u".."_s;
}

QString endsOf(const QString& text, qsizetype keep)
{
    if (text.size() <= keep)
        return text;
    qsizetype head = keep / 2;
    qsizetype tail = keep / 2;
    if (text.at(head - 1).isHighSurrogate())
        --head;
    if (text.at(text.size() - tail).isLowSurrogate())
        --tail;
    return text.first(head) + text.last(tail);
}

} // namespace pellucor
