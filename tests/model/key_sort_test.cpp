#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/key_sort.h"

namespace {

// Keys made of bytes that trip byte orders up: NUL (the prefix's padding),
// 0x7F and 0x80 (signed against unsigned), 0xFF. Each is one of a few stems
// with one byte changed and cut to a size around the prefix's, so that many
// keys differ in one byte only, at every position.
std::vector<std::string> MakeKeys(std::size_t count, std::uint32_t seed, const std::string& head)
{
    static const char kAlphabet[] = {'\0', 'a', 'b', '\x7F', '\x80', '\xFF'};
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    const std::uint32_t longest = kKeyPrefixBytes * 2 + 2;
    std::vector<std::string> stems(4);
    for (std::string& stem : stems)
        for (std::uint32_t b = 0; b < longest; ++b)
            stem += kAlphabet[next() % sizeof kAlphabet];
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < count; ++i) {
        std::string key = stems[next() % stems.size()];
        key[next() % longest] = kAlphabet[next() % sizeof kAlphabet];
        key.resize(next() % (longest + 1));
        keys.push_back(head + key);
    }
    keys.push_back(head);        // a prefix of every other key
    keys.push_back(head + '\0'); // equal to it once zero-padded
    return keys;
}

TEST(SortPrefixed, PutsKeysInUnsignedByteOrderPrefixFirst)
{
    const struct {
        const char* name;
        std::size_t count;
        std::string head;
    } shapes[] = {
        {"compared", 500, ""},
        {"radix-sorted", kRadixSortMinKeys * 3, ""},
        {"radix-sorted, every prefix shared", kRadixSortMinKeys * 2, std::string(kKeyPrefixBytes, 'h')},
        {"compared, every prefix shared but one byte", 300, std::string(kKeyPrefixBytes - 1, 'h')},
    };
    for (const auto& shape : shapes) {
        const std::vector<std::string> keys = MakeKeys(shape.count, 11, shape.head);
        std::string content;
        std::vector<Prefixed> sorted;
        for (const std::string& key : keys) {
            content += key;
        }
        std::uint32_t offset = 0;
        for (const std::string& key : keys) {
            const Entry entry{offset, std::uint32_t(key.size()), 0, 0};
            sorted.push_back(MakePrefixed(content.data() + offset, entry));
            offset += std::uint32_t(key.size());
        }
        // The automatic "id" key names no bytes of the content.
        sorted.push_back(MakePrefixed("id", {kAutomaticIdKey, 2, 0, 0}));
        std::vector<Prefixed> scratch;
        EntryTable table;
        table.content = content.data();
        SortPrefixed(table, sorted, scratch);

        std::vector<std::string> expected = keys;
        expected.push_back("id");
        std::sort(expected.begin(), expected.end()); // char_traits<char> compares as unsigned char
        std::vector<std::string> got;
        for (const Prefixed& p : sorted)
            got.push_back(std::string(KeyOf(table, p.entry)));
        EXPECT_TRUE(got == expected) << shape.name;
    }
}

} // namespace
