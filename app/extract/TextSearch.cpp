#include "TextSearch.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace pellucor {

namespace {

bool middleMatches(const char16_t* at, const char16_t* needle, qsizetype length)
{
    return std::memcmp(at + 1, needle + 1, static_cast<std::size_t>(length - 2) * sizeof(char16_t)) == 0;
}

} // namespace

qsizetype findText(QStringView haystack, QStringView needle, qsizetype from)
{
    const qsizetype n = needle.size();
    const qsizetype h = haystack.size();
    if (from < 0) // as Qt: counted from the end
        from = std::max<qsizetype>(from + h, 0);
    if (n < 2)
        return n == 0 ? (from <= h ? from : -1) : haystack.indexOf(needle.front(), from);
    const qsizetype lastStart = h - n;
    if (from > lastStart)
        return -1;

    const char16_t* s = haystack.utf16();
    const char16_t* p = needle.utf16();
    const char16_t first = p[0];
    const char16_t last = p[n - 1];
    qsizetype i = from;

#ifdef __SSE2__
    // Eight starts at a time: a start is a candidate when both the needle's
    // first and last character are in place, which rarely happens by chance.
    const __m128i firsts = _mm_set1_epi16(static_cast<short>(first));
    const __m128i lasts = _mm_set1_epi16(static_cast<short>(last));
    for (; i + 7 <= lastStart; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + n - 1));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, firsts), _mm_cmpeq_epi16(b, lasts))));
        while (mask) {
            const int bit = __builtin_ctz(mask);
            const qsizetype at = i + bit / 2;
            if (middleMatches(s + at, p, n))
                return at;
            mask &= ~(3u << bit);
        }
    }
#endif
    for (; i <= lastStart; ++i) {
        if (s[i] == first && s[i + n - 1] == last && middleMatches(s + i, p, n))
            return i;
    }
    return -1;
}

} // namespace pellucor
