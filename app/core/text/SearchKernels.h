#pragma once

// The inner loops of findText, for TextSearch.cpp and TextSearchAvx2.cpp. The
// two files are built for different processors, so everything here has
// internal linkage: each file keeps its own copy, built for its own processor.

#include <QtGlobal>

#include <cstring>

namespace pellucor::search {
namespace {

inline bool middleMatches(const char16_t* at, const char16_t* needle, qsizetype length)
{
    return std::memcmp(at + 1, needle + 1, static_cast<std::size_t>(length - 2) * sizeof(char16_t)) == 0;
}

// Many starts at a time: a start is a candidate when both the needle's first
// and last character are in place, which rarely happens by chance. Each bit
// pair of the mask stands for one start. Kept out of the loops that call it,
// so that theirs stays small and keeps its registers.
[[gnu::noinline]] inline bool
checkCandidates(unsigned mask, qsizetype i, const char16_t* s, const char16_t* p, qsizetype n, qsizetype* found)
{
    while (mask) {
        const int bit = __builtin_ctz(mask);
        const qsizetype at = i + bit / 2;
        if (middleMatches(s + at, p, n)) {
            *found = at;
            return true;
        }
        mask &= ~(3u << bit);
    }
    return false;
}

} // namespace

// Checks the starts from `i` up to `lastStart` 16 at a time with AVX2; the
// position of the needle, or -1 with `*next` the first start left unchecked.
// Call it only on a processor that has AVX2.
qsizetype
findAvx2(const char16_t* s, qsizetype i, qsizetype lastStart, const char16_t* p, qsizetype n, qsizetype* next);

} // namespace pellucor::search
