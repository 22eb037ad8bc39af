/*
 * findText deals with negative starts and needles under two units itself, then runs the vector
 * loops: AVX2 over 16 starts a pass where the processor has it, SSE2 over 8 for what remains, and
 * findTail for the last few. Off x86, findTail alone checks every start.
 */
#include "text/TextSearch.h"

#include "text/SearchKernels.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PELLUCOR_X86_SEARCH 1
#endif

namespace pellucor {

namespace {

using search::checkCandidates;
using search::middleMatches;

// Checks the starts from `i` on one at a time.
qsizetype findTail(const char16_t* s, qsizetype i, qsizetype lastStart, const char16_t* p, qsizetype n)
{
    for (; i <= lastStart; ++i) {
        if (s[i] == p[0] && s[i + n - 1] == p[n - 1] && middleMatches(s + i, p, n))
            return i;
    }
    return -1;
}

#ifdef PELLUCOR_X86_SEARCH
qsizetype findSse2(const char16_t* s, qsizetype i, qsizetype lastStart, const char16_t* p, qsizetype n)
{
    const __m128i firsts = _mm_set1_epi16(static_cast<short>(p[0]));
    const __m128i lasts = _mm_set1_epi16(static_cast<short>(p[n - 1]));
    qsizetype found = -1;
    for (; i + 7 <= lastStart; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + n - 1));
        // _mm_movemask_epi8 gives two bits per 16-bit lane, so each start is a bit pair, as
        // checkCandidates reads it.
        const auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, firsts), _mm_cmpeq_epi16(b, lasts))));
        if (mask && checkCandidates(mask, i, s, p, n, &found))
            return found;
    }
    return findTail(s, i, lastStart, p, n);
}

const bool HasAvx2 = __builtin_cpu_supports("avx2");
#endif

} // namespace

qsizetype findText(QStringView haystack, QStringView needle, qsizetype from)
{
    const qsizetype n = needle.size();
    const qsizetype h = haystack.size();
    if (from < 0) // as Qt: counted from the end
        from = std::max<qsizetype>(from + h, 0);
    // An empty needle matches at `from` itself, even at the very end; a one-unit needle goes to
    // Qt's single-character search.
    if (n < 2)
        return n == 0 ? (from <= h ? from : -1) : haystack.indexOf(needle.front(), from);
    // Haystack 10 units, needle 3: the last start is 7.
    const qsizetype lastStart = h - n;
    if (from > lastStart)
        return -1;
#ifdef PELLUCOR_X86_SEARCH
    if (HasAvx2) {
        // Without a match findAvx2 moves `from` to its first unchecked start, so the SSE2 pass
        // covers only the rest.
        const qsizetype found = search::findAvx2(haystack.utf16(), from, lastStart, needle.utf16(), n, &from);
        if (found >= 0)
            return found;
    }
    return findSse2(haystack.utf16(), from, lastStart, needle.utf16(), n);
#else
    return findTail(haystack.utf16(), from, lastStart, needle.utf16(), n);
#endif
}

} // namespace pellucor
