#pragma once

#include <QString>

namespace pellucor {

// Laying a text out takes time with its length, and a page's address, a
// server's reason or a version answer can be megabytes: no text longer than
// this is measured or shown whole, and no tooltip holds more.
inline constexpr qsizetype LongestLaidOut = 1000;

// `text`'s first `keep` UTF-16 units at most, one fewer where the cut would
// split a surrogate pair: half a pair is no character and not valid text
// anywhere it goes.
QString firstWhole(const QString& text, qsizetype keep);

// `text` when it has at most `keep` UTF-16 units, else firstWhole() of it
// followed by "..".
QString shortened(const QString& text, qsizetype keep);

// `text` when it has at most `keep` UTF-16 units, else its first and last
// halves of that, in whole characters: what eliding it in the middle shows, at
// a length that is quick to measure however long the text was.
QString endsOf(const QString& text, qsizetype keep);

} // namespace pellucor
