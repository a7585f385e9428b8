#include "model/view_text.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "model/grouped_report.h"

DisplayMode ViewMode = Grouped;

namespace {

// Copies n bytes from p to out with every 0x01 turned into ",": 0x01 ^ 0x2D
// is ",", so xor-ing 0x2D where a byte equals 0x01 changes those bytes only.
void ReplaceSeparatorsPlain(const char* p, char* out, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = p[i] == '\x01' ? ',' : p[i];
}

#if defined(__x86_64__) || defined(__i386__)
void ReplaceSeparatorsSse2(const char* p, char* out, std::size_t n)
{
    const __m128i separator = _mm_set1_epi8(0x01);
    const __m128i flip = _mm_set1_epi8(0x01 ^ ',');
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_xor_si128(bytes, _mm_and_si128(_mm_cmpeq_epi8(bytes, separator), flip)));
    }
    ReplaceSeparatorsPlain(p + i, out + i, n - i);
}

__attribute__((target("avx2"))) void ReplaceSeparatorsAvx2(const char* p, char* out, std::size_t n)
{
    const __m256i separator = _mm256_set1_epi8(0x01);
    const __m256i flip = _mm256_set1_epi8(0x01 ^ ',');
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_xor_si256(a, _mm256_and_si256(_mm256_cmpeq_epi8(a, separator), flip)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 32),
                            _mm256_xor_si256(b, _mm256_and_si256(_mm256_cmpeq_epi8(b, separator), flip)));
    }
    ReplaceSeparatorsSse2(p + i, out + i, n - i);
}
#endif

void ReplaceSeparators(const char* p, char* out, std::size_t n)
{
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("avx2"))
        return ReplaceSeparatorsAvx2(p, out, n);
    return ReplaceSeparatorsSse2(p, out, n);
#else
    ReplaceSeparatorsPlain(p, out, n);
#endif
}

} // namespace

// One pass: the snapshot is read once, a block at a time, its separators
// replaced on the way into a small buffer that stays in the cache, and the
// block appended to the result, which is written once.
ByteString ToRawText(const ByteString& snapshot)
{
    ByteString text;
    text.reserve(snapshot.size());
    // 8 KiB: large enough that an append is paid once per many bytes, small
    // enough that the buffer stays in the L1 cache between its write and
    // its read.
    constexpr std::size_t kChunk = 8192;
    alignas(64) char chunk[kChunk]; // on cache-line bounds
    const char* p = snapshot.data();
    const char* const end = p + snapshot.size();
    while (p < end) {
        const std::size_t n = std::min<std::size_t>(std::size_t(end - p), kChunk);
        ReplaceSeparators(p, chunk, n);
        text.append(chunk, n);
        p += n;
    }
    return text;
}

StatusNumbers StatusNumbersOf(const ByteString& snapshot)
{
    const void* nul = std::memchr(snapshot.data(), 0, snapshot.size());
    const std::size_t in_use = nul ? std::size_t(static_cast<const char*>(nul) - snapshot.data()) : snapshot.size();
    // A block's sizes fit in 32 bits; wider numbers are counted whole
    // rather than wrapped.
    return {static_cast<unsigned long long>(snapshot.size()) + kBlockHeaderBytes,
            static_cast<unsigned long long>(in_use)};
}

ByteString FormatStatusLine(const ByteString& snapshot)
{
    const StatusNumbers numbers = StatusNumbersOf(snapshot);
    char line[80]; // the longest line, with two 20-digit numbers, is 65 bytes
    const int length = std::snprintf(line, sizeof line, "Total %llu byte(s) / %llu byte(s) in use.", numbers.total,
                                     numbers.in_use);
    return ByteString(line, std::size_t(length));
}

ByteString BuildViewText(const ByteString& snapshot, DisplayMode mode)
{
    return mode == Raw ? ToRawText(snapshot) : BuildGroupedText(snapshot);
}
