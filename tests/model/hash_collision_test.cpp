// Ids and keys whose hashes are equal: the indexes find a group or a (group,
// key) pair by its hash, and must still tell different names apart by their
// bytes. Colliding names are found by brute force over generated ones (a
// 32-bit hash collides within a few hundred thousand names), so the test
// follows the hash wherever it goes and the product carries nothing for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/reference_parser.h"
#include "model/grouped_report.h"
#include "model/hash_bytes.h"
#include "tests/model/bytes.h"

namespace {

// Two different names, stem followed by a hexadecimal number of `digits`
// digits, whose hashes under seed are equal.
std::pair<std::string, std::string> CollidingNames(const std::string& stem, int digits, std::uint64_t seed)
{
    auto name = [&](std::uint32_t n) {
        char number[16];
        std::snprintf(number, sizeof number, "%0*x", digits, unsigned(n));
        return stem + number;
    };
    std::vector<std::pair<std::uint32_t, std::uint32_t>> hashed; // (hash, number)
    for (std::uint32_t count = 1u << 18; count <= 1u << 22; count *= 2) {
        hashed.clear();
        for (std::uint32_t n = 0; n < count; ++n) {
            const std::string s = name(n);
            hashed.push_back({HashBytes(s.data(), s.size(), seed), n});
        }
        std::sort(hashed.begin(), hashed.end());
        for (std::size_t i = 1; i < hashed.size(); ++i)
            if (hashed[i].first == hashed[i - 1].first)
                return {name(hashed[i - 1].second), name(hashed[i].second)};
    }
    return {};
}

TEST(HashCollisions, NeverMergeDifferentNames)
{
    const struct {
        const char* name;
        std::string stem;
        int digits;
    } sizes[] = {
        {"5 bytes", "", 5},                    // within one word
        {"12 bytes", "name", 8},               // two overlapping words
        {"24 bytes", "a-long-shared-head-", 5}, // beyond the first 16 bytes
    };
    for (const auto& size : sizes) {
        // Two groups: their equal id hashes also give their entries of the
        // same key equal hashes, so both indexes meet a collision.
        const auto [a, b] = CollidingNames(size.stem, size.digits, kIdHashSeed);
        ASSERT_FALSE(a.empty()) << size.name << ": no colliding ids found";
        ASSERT_NE(a, b);
        ASSERT_EQ(HashBytes(a.data(), a.size(), kIdHashSeed), HashBytes(b.data(), b.size(), kIdHashSeed));
        const std::string groups = a + Bytes(".k␁1␍␊") + b + Bytes(".k␁2␍␊") + a + Bytes(".j␁3␍␊") + b + Bytes(".k␁4␍␊");
        EXPECT_EQ(Shown(BuildGroupedText(groups)), Shown(ReferenceReport(ReferenceParse(groups))))
            << size.name << ": ids " << a << " and " << b;

        // Two keys of one group.
        const std::string id = "g";
        const std::uint64_t key_seed = HashBytes(id.data(), id.size(), kIdHashSeed);
        const auto [k, j] = CollidingNames(size.stem, size.digits, key_seed);
        ASSERT_FALSE(k.empty()) << size.name << ": no colliding keys found";
        ASSERT_NE(k, j);
        const std::string keys = id + "." + k + Bytes("␁1␍␊") + id + "." + j + Bytes("␁2␍␊") + id + "." + k + Bytes("␁3␍␊");
        EXPECT_EQ(Shown(BuildGroupedText(keys)), Shown(ReferenceReport(ReferenceParse(keys))))
            << size.name << ": keys " << k << " and " << j;
    }
}

} // namespace
