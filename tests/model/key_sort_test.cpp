#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/key_sort.h"

namespace {

using Pair = std::pair<std::string, std::string>;

// Parts made of bytes that trip byte orders up: NUL (the prefix's padding),
// 0x7F and 0x80 (signed against unsigned), 0xFF. Each is one of a few stems
// with one byte changed and cut to a size around the 16-byte prefix, so that
// many parts differ in one byte only, at every position, and many are
// prefixes of others.
std::string TrickyPart(std::uint32_t& seed, const std::string& head)
{
    static const char kAlphabet[] = {'\0', 'a', 'b', '\x7F', '\x80', '\xFF'};
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    constexpr std::uint32_t kLongest = 34;
    static const std::string kStems[] = {std::string(kLongest, 'a'), std::string(kLongest, '\x80'),
                                         std::string(kLongest, '\0'), "ab\x7F\xFF" + std::string(kLongest - 4, 'b')};
    std::string part = kStems[next() % std::size(kStems)];
    part[next() % kLongest] = kAlphabet[next() % sizeof kAlphabet];
    part.resize(next() % (kLongest + 1));
    return head + part;
}

// Numbered parts of one size: they vary in a few bytes only, as real ids
// and keys do.
std::string NumberedPart(std::uint32_t& seed, const std::string& head, std::uint32_t kinds)
{
    seed = seed * 1103515245u + 12345u;
    return head + std::to_string(100000 + (seed >> 8) % kinds);
}

struct Shape {
    const char* name;
    std::size_t count;
    bool tricky_first, tricky_second;
    std::string head; // before every part
    std::uint32_t kinds; // of numbered parts
};

TEST(SortNames, OrdersByFirstThenSecondPartAndTellsTies)
{
    const Shape shapes[] = {
        {"few names, compared", 40, true, true, "", 0},
        {"numbered parts: the word is the whole name", 5000, false, false, "", 300},
        {"a few hundred names: digits of fewer bits, more passes", 300, false, false, "", 300},
        {"numbered parts with many repeats", 5000, false, false, "k", 20},
        {"tricky second parts", 3000, false, true, "", 10},
        {"tricky first parts", 3000, true, false, "", 10},
        {"tricky parts sharing a 16-byte head", 3000, true, true, std::string(16, 'h'), 0},
        {"tricky parts sharing all but one prefix byte", 3000, true, true, std::string(15, 'h'), 0},
    };
    for (const Shape& shape : shapes) {
        std::uint32_t seed = 11;
        std::vector<Pair> pairs;
        for (std::size_t i = 0; i < shape.count; ++i) {
            // Every fourth pair repeats an earlier one: equal names.
            if (i % 4 == 3) {
                seed = seed * 1103515245u + 12345u;
                pairs.push_back(pairs[(seed >> 8) % i]);
                continue;
            }
            std::string first = shape.tricky_first ? TrickyPart(seed, shape.head) : NumberedPart(seed, shape.head, shape.kinds);
            std::string second =
                shape.tricky_second ? TrickyPart(seed, shape.head) : NumberedPart(seed, shape.head, shape.kinds);
            pairs.push_back({std::move(first), std::move(second)});
        }
        std::string content;
        std::vector<SortName> names;
        for (const Pair& pair : pairs) {
            const auto first = std::uint32_t(content.size());
            content += pair.first + '.' + pair.second;
            names.push_back({first, std::uint32_t(pair.first.size()), std::uint32_t(pair.second.size())});
        }
        const SortedNames sorted = SortNames(content.data(), content.size(), names);

        // std::string compares as unsigned char, a prefix first.
        std::vector<std::uint32_t> expected(pairs.size());
        for (std::uint32_t i = 0; i < expected.size(); ++i)
            expected[i] = i;
        std::stable_sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) { return pairs[a] < pairs[b]; });
        EXPECT_TRUE(sorted.order == expected) << shape.name;

        ASSERT_EQ(sorted.ties.size(), pairs.size()) << shape.name;
        std::size_t wrong = 0;
        for (std::size_t r = 0; r < expected.size(); ++r) {
            NameTie tie = kNewFirst;
            if (r > 0 && pairs[expected[r]].first == pairs[expected[r - 1]].first)
                tie = pairs[expected[r]].second == pairs[expected[r - 1]].second ? kSameName : kSameFirst;
            wrong += sorted.ties[r] != tie;
        }
        EXPECT_EQ(wrong, 0u) << shape.name;
    }
}

// The sort plans its word from a sample of the names: a name that varies
// where no sampled name does must still take its place.
TEST(SortNames, ANameUnlikeTheSampledOnesTakesItsPlace)
{
    std::string content;
    std::vector<SortName> names;
    const std::uint32_t count = 5003; // the last name falls between the sampled ones
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string first = i + 1 == count ? std::string("a") : std::string("b").append(std::to_string(100000 + i % 7));
        const std::string second = std::to_string(100000 + (i * 7919) % count);
        const auto at = std::uint32_t(content.size());
        content += first + '.' + second;
        names.push_back({at, std::uint32_t(first.size()), std::uint32_t(second.size())});
    }
    const SortedNames sorted = SortNames(content.data(), content.size(), names);
    ASSERT_EQ(sorted.order.size(), count);
    EXPECT_EQ(sorted.order[0], count - 1);
    std::size_t wrong = 0;
    for (std::size_t r = 1; r < count; ++r) {
        const SortName& a = names[sorted.order[r - 1]];
        const SortName& b = names[sorted.order[r]];
        const std::string x = content.substr(a.first, a.first_size) + content.substr(SecondOffset(a), a.second_size);
        const std::string y = content.substr(b.first, b.first_size) + content.substr(SecondOffset(b), b.second_size);
        wrong += !(x < y) || sorted.ties[r] != (a.first_size == b.first_size && content.compare(a.first, a.first_size, content, b.first, b.first_size) == 0 ? kSameFirst : kNewFirst);
    }
    EXPECT_EQ(wrong, 0u);
}

TEST(SortNames, NoNamesGiveNothing)
{
    const SortedNames sorted = SortNames("", 0, {});
    EXPECT_TRUE(sorted.order.empty());
    EXPECT_TRUE(sorted.ties.empty());
}

} // namespace
