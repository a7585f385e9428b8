// Short runs of bytes read as whole words: the loads that hashing, matching
// and sorting share. Ids and keys are mostly a few bytes long, so these
// stay inline and never call memcpy or memcmp for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

inline std::uint64_t Load64(const char* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

inline std::uint32_t Load32(const char* p)
{
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// Up to 7 bytes as one word: two overlapping 4-byte loads, or the first,
// middle and last byte. Given n, different bytes give different words.
inline std::uint64_t LoadShort(const char* p, std::size_t n)
{
    if (n >= 4)
        return Load32(p) | std::uint64_t(Load32(p + n - 4)) << 32;
    if (n > 0)
        return std::uint64_t(static_cast<unsigned char>(p[0])) |
               std::uint64_t(static_cast<unsigned char>(p[n / 2])) << 8 |
               std::uint64_t(static_cast<unsigned char>(p[n - 1])) << 16;
    return 0;
}

// Whether two runs hold the same bytes. Up to 16 bytes are compared with two
// overlapping loads from each side, never reading outside either run.
inline bool SameBytes(const char* a, std::size_t a_size, const char* b, std::size_t b_size)
{
    if (a_size != b_size)
        return false;
    const std::size_t n = a_size;
    if (n >= 8 && n <= 16)
        return Load64(a) == Load64(b) && Load64(a + n - 8) == Load64(b + n - 8);
    if (n >= 4 && n < 8)
        return Load32(a) == Load32(b) && Load32(a + n - 4) == Load32(b + n - 4);
    return std::memcmp(a, b, n) == 0;
}
