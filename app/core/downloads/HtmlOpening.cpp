/*
 * Decides byte by byte whether a body opens as HTML. take() passes over a possible three-byte
 * mark, notes blanks before the first other byte, then stores up to 14 lowered bytes in m_head and
 * compares them with both openings. The state lasts across feed() calls, so pieces may split
 * anywhere, even inside the mark.
 */
#include "downloads/HtmlOpening.h"

#include <algorithm>

namespace pellucor {

namespace {

constexpr QByteArrayView ByteOrderMark("\xEF\xBB\xBF");
constexpr std::array<QByteArrayView, 2> Openings{QByteArrayView("<!doctype html"), QByteArrayView("<html")};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

std::optional<bool> HtmlOpening::feed(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (const std::optional<bool> verdict = take(c))
            return verdict;
    }
    return std::nullopt;
}

std::optional<bool> HtmlOpening::take(char c)
{
    // For example, EF BB followed by '<' gives false.
    if (m_markPossible && m_markBytes < ByteOrderMark.size()) {
        if (c == ByteOrderMark[m_markBytes]) {
            ++m_markBytes;
            return std::nullopt;
        }
        if (m_markBytes > 0)
            return false; // a mark begun and broken off
    }
    m_markPossible = false;
    if (m_headSize == 0 && isBlank(c)) {
        m_blanks = true;
        return std::nullopt;
    }
    // Only reached when bytes keep coming after a verdict, since 14 matching bytes already
    // returned true.
    if (m_headSize == qsizetype(m_head.size()))
        return false; // past the longest opening: decided already
    m_head[std::size_t(m_headSize++)] = lower(c);
    const QByteArrayView head(m_head.data(), m_headSize);
    bool mayBe = false;
    // For example, "<h" is a prefix of "<html" only, so it is still undecided; "<x" matches
    // neither and gives false.
    for (const QByteArrayView opening : Openings) {
        if (head.size() <= opening.size() && opening.startsWith(head)) {
            if (head.size() == opening.size())
                return true;
            mayBe = true;
        }
    }
    if (!mayBe)
        return false;
    return std::nullopt;
}

bool HtmlOpening::atEnd() const
{
    const bool markBroken = m_markPossible && m_markBytes > 0 && m_markBytes < ByteOrderMark.size();
    // An empty body or a bare mark gives false; only blanks with nothing after them give true.
    return !markBroken && m_headSize == 0 && m_blanks;
}

} // namespace pellucor
