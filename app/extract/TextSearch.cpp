/*
 * findText finds a UTF-16 needle in a haystack from a start index and returns the first match's
 * index, or -1. Needles shorter than two units go to Qt. Longer ones are found by testing the
 * first and last unit at each start and comparing the middle only where both fit. On x86 this runs
 * 16 starts at a time with AVX2 when the CPU has it, else 8 with SSE2. Each vector loop hands its
 * remainder to the next narrower one, ending in the scalar loop.
 */
#include "TextSearch.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PELLUCOR_X86_SEARCH 1
#endif

namespace pellucor {

namespace {

bool middleMatches(const char16_t* at, const char16_t* needle, qsizetype length)
{
    // Only the units between first and last are compared, since callers have already checked both
    // ends; n is at least 2, so the length is never negative.
    return std::memcmp(at + 1, needle + 1, static_cast<std::size_t>(length - 2) * sizeof(char16_t)) == 0;
}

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
// Many starts at a time: a start is a candidate when both the needle's first
// and last character are in place, which rarely happens by chance. Each bit
// pair of the mask stands for one start.
bool checkCandidates(unsigned mask, qsizetype i, const char16_t* s, const char16_t* p, qsizetype n, qsizetype* found)
{
    while (mask) {
        const int bit = __builtin_ctz(mask);
        // _mm_movemask_epi8 gives two bits per 16-bit lane, so bit 6 stands for the start three
        // places after i.
        const qsizetype at = i + bit / 2;
        if (middleMatches(s + at, p, n)) {
            *found = at;
            return true;
        }
        // Clears both bits of this lane before looking for the next candidate.
        mask &= ~(3u << bit);
    }
    return false;
}

qsizetype findSse2(const char16_t* s, qsizetype i, qsizetype lastStart, const char16_t* p, qsizetype n)
{
    const __m128i firsts = _mm_set1_epi16(static_cast<short>(p[0]));
    const __m128i lasts = _mm_set1_epi16(static_cast<short>(p[n - 1]));
    qsizetype found = -1;
    // Runs while all eight starts i to i+7 are at most lastStart, so the second load, which ends
    // at unit i+7+n-1, stays inside the haystack.
    for (; i + 7 <= lastStart; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + n - 1));
        const auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, firsts), _mm_cmpeq_epi16(b, lasts))));
        if (mask && checkCandidates(mask, i, s, p, n, &found))
            return found;
    }
    return findTail(s, i, lastStart, p, n);
}

__attribute__((target("avx2"))) qsizetype
findAvx2(const char16_t* s, qsizetype i, qsizetype lastStart, const char16_t* p, qsizetype n)
{
    const __m256i firsts = _mm256_set1_epi16(static_cast<short>(p[0]));
    const __m256i lasts = _mm256_set1_epi16(static_cast<short>(p[n - 1]));
    qsizetype found = -1;
    // The same bound for sixteen starts: i+15 at most lastStart keeps both loads within the
    // haystack.
    for (; i + 15 <= lastStart; i += 16) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + n - 1));
        const auto mask = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi16(a, firsts), _mm256_cmpeq_epi16(b, lasts))));
        if (mask && checkCandidates(mask, i, s, p, n, &found))
            return found;
    }
    return findSse2(s, i, lastStart, p, n);
}

// Read once when the program starts; findText picks the AVX2 path from it.
const bool HasAvx2 = __builtin_cpu_supports("avx2");
#endif

} // namespace

qsizetype findText(QStringView haystack, QStringView needle, qsizetype from)
{
    const qsizetype n = needle.size();
    const qsizetype h = haystack.size();
    if (from < 0) // as Qt: counted from the end
        from = std::max<qsizetype>(from + h, 0);
    if (n < 2)
        return n == 0 ? (from <= h ? from : -1) : haystack.indexOf(needle.front(), from);
    // With n at least 2, a start past h - n leaves too few units for the needle; for example h 10
    // and n 4 give lastStart 6.
    const qsizetype lastStart = h - n;
    if (from > lastStart)
        return -1;
#ifdef PELLUCOR_X86_SEARCH
    if (HasAvx2)
        return findAvx2(haystack.utf16(), from, lastStart, needle.utf16(), n);
    return findSse2(haystack.utf16(), from, lastStart, needle.utf16(), n);
#else
    return findTail(haystack.utf16(), from, lastStart, needle.utf16(), n);
#endif
}

} // namespace pellucor
