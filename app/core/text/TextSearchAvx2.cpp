// findText's AVX2 loop, alone in a file built with AVX2 and with its loops
// aligned to cache lines: where the linker happened to put it, a pass of the
// loop could straddle two lines, which cost a long page's cut a quarter of its
// speed. Nothing else lives here, since the compiler may use AVX2 anywhere in
// this file.

#include "text/SearchKernels.h"

#include <immintrin.h>

namespace pellucor::search {

qsizetype findAvx2(const char16_t* s, qsizetype i, qsizetype lastStart, const char16_t* p, qsizetype n, qsizetype* next)
{
    const __m256i firsts = _mm256_set1_epi16(static_cast<short>(p[0]));
    const __m256i lasts = _mm256_set1_epi16(static_cast<short>(p[n - 1]));
    qsizetype found = -1;
    for (; i + 15 <= lastStart; i += 16) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + n - 1));
        const auto mask = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi16(a, firsts), _mm256_cmpeq_epi16(b, lasts))));
        if (mask && checkCandidates(mask, i, s, p, n, &found))
            return found;
    }
    *next = i;
    return -1;
}

} // namespace pellucor::search
