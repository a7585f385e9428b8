#include "model/line_scan.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif


namespace {

// Bytes looked at inline, sixteen at a time, before FindByte hands the rest
// to memchr: most ids, keys and values end within them, and memchr's call
// and set-up cost more than a few vector compares.
constexpr int kInlineScanChunks = 4;
constexpr std::ptrdiff_t kScanChunk = 16; // one SSE2 register
// How far ahead of the line being read the content is asked for: the
// hardware's own prefetching does not keep up with a scan that stops at
// every delimiter; some ten lines ahead does.
constexpr std::ptrdiff_t kScanPrefetchBytes = 512;

// The first c in [p, end), or nullptr.
const char* FindByte(const char* p, const char* end, char c)
{
#ifdef __SSE2__
    const __m128i wanted = _mm_set1_epi8(c);
    for (int chunk = 0; chunk < kInlineScanChunks && end - p >= kScanChunk; ++chunk, p += kScanChunk) {
        const int hits = _mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), wanted));
        if (hits)
            return p + __builtin_ctz(unsigned(hits));
    }
#endif
    return static_cast<const char*>(std::memchr(p, c, std::size_t(end - p)));
}

} // namespace

std::size_t ScanLines(const char* base, const char*& p, const char* end, Line* lines, std::size_t room)
{
    std::size_t n = 0;
    while (n < room) {
        if (end - p > kScanPrefetchBytes)
            __builtin_prefetch(p + kScanPrefetchBytes);
        const char* dot = FindByte(p, end, '.');
        if (!dot) {
            p = end;
            break;
        }
        Line& line = lines[n++];
        line.id = std::uint32_t(p - base);
        line.id_size = std::uint32_t(dot - p);
        line.complete = false;

        const char* key = dot + 1;
        const char* separator = FindByte(key, end, '\x01');
        if (!separator) {
            p = end;
            break;
        }
        // The value ends at the first CR that is followed by LF; a lone CR,
        // and the byte after it, stay in the value.
        const char* cr = separator + 1;
        for (;;) {
            cr = FindByte(cr, end, '\r');
            if (!cr || cr + 1 == end || cr[1] == '\n')
                break;
            ++cr;
        }
        if (!cr || cr + 1 == end) {
            p = end;
            break;
        }
        line.complete = true;
        line.key = std::uint32_t(key - base);
        line.key_size = std::uint32_t(separator - key);
        line.value = std::uint32_t(separator + 1 - base);
        line.value_size = std::uint32_t(cr - separator - 1);
        p = cr + 2;
    }
    return n;
}
