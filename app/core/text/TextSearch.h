#pragma once

#include <QStringView>

namespace pellucor {

// The position of the first `needle` in `haystack` at or after `from`, or -1:
// QStringView::indexOf with case-sensitive matching, but several times faster
// on long pages, where the page cut spends its time.
qsizetype findText(QStringView haystack, QStringView needle, qsizetype from = 0);

} // namespace pellucor
