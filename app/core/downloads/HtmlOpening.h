#pragma once

#include <QByteArrayView>

#include <array>
#include <optional>

namespace pellucor {

// Whether a body begins as an HTML document: after a byte order mark and any
// amount of white space, "<!doctype html" or "<html", in any case. Told the
// body a piece at a time, it decides at the first byte that shows, however
// far in; the blanks before it are only counted, so a body of megabytes of
// them costs nothing to look through. A body of blanks alone is an empty page.
class HtmlOpening
{
public:
    // The verdict once the bytes so far show it; none while they do not.
    std::optional<bool> feed(QByteArrayView bytes);
    // The verdict on the whole body, once it has ended undecided.
    bool atEnd() const;

private:
    std::optional<bool> take(char c);

    int m_markBytes = 0; // of the byte order mark, while it may be one
    bool m_markPossible = true;
    bool m_blanks = false;
    std::array<char, 14> m_head{}; // from the first byte that is no blank
    qsizetype m_headSize = 0;
};

} // namespace pellucor
