// Runs of bytes: the one test of equality and the one order that the walk,
// the sort, the changes and the look-up all use, and the word loads they
// share. Ids and keys are mostly a few bytes long, so these stay inline and
// compare eight bytes at a time without calling memcmp for them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

static_assert(std::endian::native == std::endian::little, "words are compared after a byte swap");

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

// Eight bytes as a number whose order is the bytes' unsigned order.
inline std::uint64_t LoadBigEndian64(const char* p)
{
    return __builtin_bswap64(Load64(p));
}

// Whether two runs hold the same bytes. Up to 16 bytes are compared with two
// overlapping loads from each side, never reading outside either run.
inline bool SameBytes(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    const std::size_t n = a.size();
    const char* x = a.data();
    const char* y = b.data();
    if (n >= 8 && n <= 16)
        return Load64(x) == Load64(y) && Load64(x + n - 8) == Load64(y + n - 8);
    if (n >= 4 && n < 8)
        return Load32(x) == Load32(y) && Load32(x + n - 4) == Load32(y + n - 4);
    return std::memcmp(x, y, n) == 0;
}

// The order of runs: unsigned bytes, a run before any longer run it begins
// (memcmp's order, then the size). Negative, zero or positive, as a is
// before, equal to or after b.
inline int CompareBytes(std::string_view a, std::string_view b)
{
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    std::size_t i = 0;
    for (; i + 8 <= common; i += 8) {
        const std::uint64_t x = LoadBigEndian64(a.data() + i), y = LoadBigEndian64(b.data() + i);
        if (x != y)
            return x < y ? -1 : 1;
    }
    for (; i < common; ++i)
        if (a[i] != b[i])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}
