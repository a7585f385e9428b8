// Large runs go through a least-significant-digit radix sort over the
// prefix, a byte a pass, skipping the bytes that every key shares; runs of
// equal prefixes are then finished by comparison. Small runs are sorted by
// comparison, the smallest straight on the bytes.
#include "model/key_sort.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace {

// A radix digit is one byte: 256 counters fit the L1 cache.
constexpr int kRadixBits = 8;
constexpr std::uint32_t kRadixValues = 1u << kRadixBits;
constexpr int kRadixDigits = int(kKeyPrefixBytes);
// Groups of up to this many entries are insertion-sorted in place: most
// groups are small, and building their prefixes would cost more.
constexpr std::uint32_t kInsertionSortMaxEntries = 8;
// How far ahead the content of keys is asked for while sorting: a few
// entries' worth of the memory latency, not so far that lines are evicted
// again before use.
constexpr std::uint32_t kPrefetchEntriesAhead = 8;
constexpr std::size_t kPrefetchGroupsAhead = 4;

static_assert(std::endian::native == std::endian::little, "words are compared after a byte swap");

// Unsigned byte order, a prefix first: memcmp's order, eight bytes at a time
// inline, since most keys differ early and are short.
bool BytesBefore(const char* a, std::size_t a_size, const char* b, std::size_t b_size)
{
    const std::size_t common = a_size < b_size ? a_size : b_size;
    std::size_t i = 0;
    for (; i + 8 <= common; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y)
            return __builtin_bswap64(x) < __builtin_bswap64(y);
    }
    for (; i < common; ++i) {
        if (a[i] != b[i])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    }
    return a_size < b_size;
}

// Few entries: insertion sort in place, straight on the bytes.
void InsertionSortByKey(const EntryTable& table, Entry* run, std::uint32_t count)
{
    for (std::uint32_t i = 1; i < count; ++i) {
        const Entry entry = run[i];
        const std::string_view key = KeyOf(table, entry);
        std::uint32_t j = i;
        for (; j > 0; --j) {
            const Entry& before = run[j - 1];
            const std::string_view other = KeyOf(table, before);
            if (!BytesBefore(key.data(), key.size(), other.data(), other.size()))
                break;
            run[j] = before;
        }
        run[j] = entry;
    }
}

} // namespace

Prefixed MakePrefixed(const char* bytes, const Entry& entry)
{
    unsigned char head[kKeyPrefixBytes] = {};
    std::memcpy(head, bytes, std::min(entry.key_size, kKeyPrefixBytes));
    std::uint64_t high, low;
    std::memcpy(&high, head, 8);
    std::memcpy(&low, head + 8, 8);
    return {__builtin_bswap64(high), __builtin_bswap64(low), entry};
}

void SortPrefixed(const EntryTable& table, std::vector<Prefixed>& keys, std::vector<Prefixed>& scratch)
{
    const auto before = [&table](const Prefixed& a, const Prefixed& b) {
        if (a.high != b.high)
            return a.high < b.high;
        if (a.low != b.low)
            return a.low < b.low;
        // Equal prefixes (zero-padded): the rest decides, or the size.
        const std::uint32_t m = a.entry.key_size, n = b.entry.key_size;
        if (m > kKeyPrefixBytes && n > kKeyPrefixBytes)
            return BytesBefore(KeyOf(table, a.entry).data() + kKeyPrefixBytes, m - kKeyPrefixBytes,
                               KeyOf(table, b.entry).data() + kKeyPrefixBytes, n - kKeyPrefixBytes);
        return m < n;
    };
    if (keys.size() < kRadixSortMinKeys) {
        std::sort(keys.begin(), keys.end(), before);
        return;
    }
    // Digit 0 is the prefix's last byte, digit 15 its first.
    auto digit = [](const Prefixed& k, int d) {
        return std::uint32_t((d < 8 ? k.low : k.high) >> (kRadixBits * (d % 8))) & (kRadixValues - 1);
    };
    // A digit's counts do not depend on the order, so one pass counts them
    // all.
    std::uint32_t count[kRadixDigits][kRadixValues] = {};
    for (const Prefixed& k : keys)
        for (int d = 0; d < kRadixDigits; ++d)
            ++count[d][digit(k, d)];
    scratch.resize(keys.size());
    for (int d = 0; d < kRadixDigits; ++d) {
        std::uint32_t* next = count[d];
        if (next[digit(keys[0], d)] == keys.size())
            continue; // every key has this byte
        std::uint32_t sum = 0;
        for (std::uint32_t v = 0; v < kRadixValues; ++v) {
            const std::uint32_t here = next[v];
            next[v] = sum;
            sum += here;
        }
        for (const Prefixed& k : keys)
            scratch[next[digit(k, d)]++] = k;
        keys.swap(scratch);
    }
    for (std::size_t i = 0; i < keys.size();) {
        std::size_t j = i + 1;
        while (j < keys.size() && keys[j].high == keys[i].high && keys[j].low == keys[i].low)
            ++j;
        if (j - i > 1)
            std::sort(keys.begin() + std::ptrdiff_t(i), keys.begin() + std::ptrdiff_t(j), before);
        i = j;
    }
}

// One scratch array serves every bucket.
void SortBuckets(EntryTable& table)
{
    std::vector<Prefixed> keys, scratch;
    for (std::size_t g = 0; g < table.groups.size(); ++g) {
        const Group& group = table.groups[g];
        if (g + kPrefetchGroupsAhead < table.groups.size()) { // the keys of a group ahead, on their way
            const Group& ahead = table.groups[g + kPrefetchGroupsAhead];
            // As many of its keys as a group sorted in place can have.
            const std::uint32_t last = ahead.first + std::min(ahead.count, kInsertionSortMaxEntries);
            for (std::uint32_t e = ahead.first; e < last; ++e)
                if (table.entries[e].key != kAutomaticIdKey)
                    __builtin_prefetch(table.content + table.entries[e].key);
        }
        if (group.count <= kInsertionSortMaxEntries) {
            InsertionSortByKey(table, table.entries.data() + group.first, group.count);
            continue;
        }
        keys.clear();
        for (std::uint32_t e = group.first; e < group.first + group.count; ++e) {
            if (e + kPrefetchEntriesAhead < table.entries.size() && table.entries[e + kPrefetchEntriesAhead].key != kAutomaticIdKey)
                __builtin_prefetch(table.content + table.entries[e + kPrefetchEntriesAhead].key);
            const Entry& entry = table.entries[e];
            keys.push_back(MakePrefixed(KeyOf(table, entry).data(), entry));
        }
        SortPrefixed(table, keys, scratch);
        Entry* out = table.entries.data() + group.first;
        for (const Prefixed& key : keys)
            *out++ = key.entry;
    }
}
