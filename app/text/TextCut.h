#pragma once

#include <QString>

namespace pellucor {

// `text` when it has at most `keep` UTF-16 units, else its first `keep` (one
// fewer where that would split a surrogate pair) followed by "..".
QString shortened(const QString& text, qsizetype keep);

// `text` when it has at most `keep` UTF-16 units, else its first and last
// halves of that, in whole characters: what eliding it in the middle shows, at
// a length that is quick to measure however long the text was.
QString endsOf(const QString& text, qsizetype keep);

} // namespace pellucor
