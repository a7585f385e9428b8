#include <cstdio>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "model/entry_table.h"
#include "model/refresh_view.h"

DisplayMode ViewMode = Grouped;

// A copy, then one pass in place that turns 0x01 into "," sixteen bytes at
// a time: 0x01 ^ 0x2D is ",", so xor-ing 0x2D where a byte equals 0x01
// changes those bytes only.
ByteString ToRawText(const ByteString& snapshot)
{
    ByteString text(snapshot);
    char* p = text.data();
    const std::size_t n = text.size();
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i separator = _mm_set1_epi8(0x01);
    const __m128i flip = _mm_set1_epi8(0x01 ^ ',');
    for (; i + 16 <= n; i += 16) {
        auto* at = reinterpret_cast<__m128i*>(p + i);
        const __m128i bytes = _mm_loadu_si128(at);
        _mm_storeu_si128(at, _mm_xor_si128(bytes, _mm_and_si128(_mm_cmpeq_epi8(bytes, separator), flip)));
    }
#endif
    for (; i < n; ++i)
        if (p[i] == '\x01')
            p[i] = ',';
    return text;
}

ByteString FormatStatusLine(const ByteString& snapshot)
{
    const void* nul = std::memchr(snapshot.data(), 0, snapshot.size());
    const std::size_t in_use = nul ? std::size_t(static_cast<const char*>(nul) - snapshot.data()) : snapshot.size();
    // A block's sizes fit in 32 bits; wider numbers are printed whole
    // rather than wrapped.
    char line[80];
    const int length = std::snprintf(line, sizeof line, "Total %llu byte(s) / %llu byte(s) in use.",
                                     static_cast<unsigned long long>(snapshot.size()) + 4,
                                     static_cast<unsigned long long>(in_use));
    return ByteString(line, std::size_t(length));
}

ByteString BuildViewText(const ByteString& snapshot, DisplayMode mode)
{
    return mode == Raw ? ToRawText(snapshot) : BuildGroupedText(snapshot);
}
