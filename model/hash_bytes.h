// The hash of ids and keys for the walk's indexes: short runs, eight bytes
// at a time, multiply and fold. Inline: the walk hashes every line twice.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/byte_runs.h"

// 2^64 divided by the golden ratio, made odd: a multiply by it spreads every
// input bit over the high half of the word.
constexpr std::uint64_t kHashMultiplier = 0x9E3779B97F4A7C15ull;
// The first finalizing multiplier of splitmix64, chosen there for its
// avalanche: the last mix, so that nearby inputs end far apart.
constexpr std::uint64_t kHashFinalMultiplier = 0xBF58476D1CE4E5B9ull;
// Brings the high bits the multiplies made down over the low ones before
// the final multiply; odd, so it never lines up with the byte lanes.
constexpr int kHashFinalShift = 29;
// Ids are hashed with this seed; a key is hashed with its group's id hash as
// its seed, so the same key in two groups lands in two places.
constexpr std::uint64_t kIdHashSeed = 0;

inline std::uint32_t HashBytes(const char* p, std::size_t n, std::uint64_t seed)
{
    // seed + 1: a zero seed must still scramble the size.
    std::uint64_t h = (seed + 1) * kHashMultiplier ^ n;
    if (n < 8) {
        h = (h ^ LoadShort(p, n)) * kHashMultiplier;
    } else {
        const char* last = p + n - 8;
        for (; p < last; p += 8) {
            h = (h ^ Load64(p)) * kHashMultiplier;
            h ^= h >> 32;
        }
        h = (h ^ Load64(last)) * kHashMultiplier; // overlaps what came before when n % 8 != 0
    }
    h ^= h >> kHashFinalShift;
    h *= kHashFinalMultiplier;
    return std::uint32_t(h ^ (h >> 32));
}
