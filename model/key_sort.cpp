// Each name becomes one 64-bit word that orders as the name does as far as
// it reaches, and the words are radix-sorted. A name's word is made from
// its *sort tuple*: the first 16 bytes of each part, zero-padded, each
// followed by its size capped at 17 (a capped size tells a part that a
// padded prefix would confuse with a shorter one, and marks a part longer
// than its prefix). The bytes of the tuple that are the same in every name
// decide nothing, so the word holds only the first eight tuple bytes that
// vary. Real names vary in a few bytes (numbered ids, a few keys), and then
// the word is the whole name: equal words are equal names, and the content
// is never read again. Otherwise names of equal words are finished by
// comparing their bytes.
#include "model/key_sort.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "model/byte_runs.h"

namespace {

// A part's prefix in the tuple: two big-endian words.
constexpr std::uint32_t kPrefixBytes = 16;
// A part's size in the tuple, capped: kPrefixBytes + 1 means "longer".
constexpr std::uint32_t kSizeCap = kPrefixBytes + 1;
// The tuple: first part's prefix (2 words) and size, second part's prefix
// and size; a size takes a word of its own, its low byte.
constexpr int kTupleWords = 6;
constexpr int kWordBytes = 8;
// A radix digit is one byte: 256 counters fit the L1 cache.
constexpr int kRadixBits = 8;
constexpr std::uint32_t kRadixValues = 1u << kRadixBits;
// Below this many names a comparison sort of the words beats counting
// eight digits' worth of buckets.
constexpr std::size_t kRadixSortMinNames = 64;
// How far ahead, in ranks, the content of names whose words tie is asked
// for while they are compared: a few names' worth of memory latency.
constexpr std::size_t kPrefetchNamesAhead = 8;

struct Tuple {
    std::uint64_t words[kTupleWords];
};

// The zero-padded first kPrefixBytes of the run [p, p + n), as two
// big-endian words; reads nothing at or beyond limit.
void LoadPrefix(const char* p, std::uint32_t n, const char* limit, std::uint64_t& high, std::uint64_t& low)
{
    if (limit - p >= std::ptrdiff_t(kPrefixBytes)) {
        high = LoadBigEndian64(p);
        low = LoadBigEndian64(p + 8);
    } else {
        char head[kPrefixBytes] = {};
        std::memcpy(head, p, std::size_t(limit - p));
        high = LoadBigEndian64(head);
        low = LoadBigEndian64(head + 8);
    }
    if (n >= kPrefixBytes)
        return;
    // The bytes beyond the run are zeroes in the prefix.
    if (n < 8) {
        high = n ? high & ~0ull << (64 - 8 * n) : 0;
        low = 0;
    } else {
        low = n > 8 ? low & ~0ull << (64 - 8 * (n - 8)) : 0;
    }
}

Tuple TupleOf(const char* content, const char* limit, const SortName& name)
{
    Tuple t;
    LoadPrefix(content + name.first, name.first_size, limit, t.words[0], t.words[1]);
    t.words[2] = std::min(name.first_size, kSizeCap);
    LoadPrefix(content + name.second, name.second_size, limit, t.words[3], t.words[4]);
    t.words[5] = std::min(name.second_size, kSizeCap);
    return t;
}

// Where the word's bytes come from: a stretch of adjacent tuple bytes of
// one tuple word, moved as one.
struct Stretch {
    int word;
    int from; // shift of the stretch's lowest byte in the tuple word
    std::uint64_t mask;
    int to; // shift of that byte in the name's word
};

struct WordPlan {
    Stretch stretches[kWordBytes];
    int count = 0;
    std::uint64_t first_bits = 0; // the word's bits that come from the first part
    bool whole = false;           // the word is the whole name
};

// long_first: some first part is longer than its prefix. Its bytes beyond
// the prefix weigh more than the whole second part, so the word then holds
// only bytes of the first part.
WordPlan PlanWord(const Tuple& varying, bool long_first, bool long_second)
{
    WordPlan plan;
    int taken = 0, total = 0;
    int positions[kWordBytes][2]; // (tuple word, shift) of each byte taken, most significant first
    const int usable = long_first ? kTupleWords / 2 : kTupleWords;
    for (int w = 0; w < kTupleWords; ++w)
        for (int shift = 64 - kRadixBits; shift >= 0; shift -= kRadixBits)
            if ((varying.words[w] >> shift) & (kRadixValues - 1)) {
                if (taken < kWordBytes && w < usable) {
                    positions[taken][0] = w;
                    positions[taken][1] = shift;
                    ++taken;
                }
                ++total;
            }
    plan.whole = total <= kWordBytes && !long_first && !long_second;
    // Byte k of those taken lands at shift 8 * (taken - 1 - k) of the word.
    for (int k = 0; k < taken; ++k) {
        const int w = positions[k][0], shift = positions[k][1], to = kRadixBits * (taken - 1 - k);
        const std::uint64_t byte = std::uint64_t(kRadixValues - 1) << shift;
        Stretch* last = plan.count ? &plan.stretches[plan.count - 1] : nullptr;
        if (last && last->word == w && last->from == shift + kRadixBits && last->to == to + kRadixBits) {
            last->from = shift;
            last->to = to;
            last->mask |= byte;
        } else {
            plan.stretches[plan.count++] = {w, shift, byte, to};
        }
        if (w < kTupleWords / 2)
            plan.first_bits |= std::uint64_t(kRadixValues - 1) << to;
    }
    return plan;
}

std::uint64_t WordOf(const WordPlan& plan, const Tuple& t)
{
    std::uint64_t word = 0;
    for (int s = 0; s < plan.count; ++s) {
        const Stretch& stretch = plan.stretches[s];
        word |= (t.words[stretch.word] & stretch.mask) >> stretch.from << stretch.to;
    }
    return word;
}

// A name's word and its position, in 12 bytes: the records and their
// scratch copy are the sort's largest memory.
struct Record {
    std::uint32_t low;
    std::uint32_t high;
    std::uint32_t name;
    std::uint64_t Word() const { return std::uint64_t(high) << 32 | low; }
};

// Least significant digit first, a byte a pass, skipping the bytes that
// every word shares; stable, so equal words keep their positions' order.
void RadixSort(std::vector<Record>& records)
{
    if (records.size() < kRadixSortMinNames) {
        std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
            return a.Word() != b.Word() ? a.Word() < b.Word() : a.name < b.name;
        });
        return;
    }
    // A digit's counts do not depend on the order, so one pass counts them
    // all.
    std::uint32_t count[kWordBytes][kRadixValues] = {};
    for (const Record& r : records) {
        const std::uint64_t word = r.Word();
        for (int d = 0; d < kWordBytes; ++d)
            ++count[d][(word >> (kRadixBits * d)) & (kRadixValues - 1)];
    }
    std::vector<Record> scratch(records.size());
    for (int d = 0; d < kWordBytes; ++d) {
        std::uint32_t* next = count[d];
        const int shift = kRadixBits * d;
        if (next[(records[0].Word() >> shift) & (kRadixValues - 1)] == records.size())
            continue; // every word has this byte
        std::uint32_t sum = 0;
        for (std::uint32_t v = 0; v < kRadixValues; ++v) {
            const std::uint32_t here = next[v];
            next[v] = sum;
            sum += here;
        }
        for (const Record& r : records)
            scratch[next[(r.Word() >> shift) & (kRadixValues - 1)]++] = r;
        records.swap(scratch);
    }
}

std::string_view FirstOf(const char* content, const SortName& name)
{
    return {content + name.first, name.first_size};
}

std::string_view SecondOf(const char* content, const SortName& name)
{
    return {content + name.second, name.second_size};
}

// Names whose words tie, in name order; equal names keep their order.
void SortTies(const char* content, const std::vector<SortName>& names, Record* first, Record* last)
{
    std::stable_sort(first, last, [&](const Record& a, const Record& b) {
        const SortName& x = names[a.name];
        const SortName& y = names[b.name];
        const int order = CompareBytes(FirstOf(content, x), FirstOf(content, y));
        return order != 0 ? order < 0 : CompareBytes(SecondOf(content, x), SecondOf(content, y)) < 0;
    });
}

NameTie TieOf(const char* content, const std::vector<SortName>& names, const WordPlan& plan, const Record& before,
              const Record& here)
{
    const std::uint64_t a = before.Word(), b = here.Word();
    if ((a ^ b) & plan.first_bits)
        return kNewFirst;
    if (plan.whole)
        return a == b ? kSameName : kSameFirst;
    const SortName& x = names[before.name];
    const SortName& y = names[here.name];
    if (!SameBytes(FirstOf(content, x), FirstOf(content, y)))
        return kNewFirst;
    // The first parts are the same, so different words differ in the second.
    if (a != b)
        return kSameFirst;
    return SameBytes(SecondOf(content, x), SecondOf(content, y)) ? kSameName : kSameFirst;
}

} // namespace

SortedNames SortNames(const char* content, std::size_t content_size, const std::vector<SortName>& names)
{
    SortedNames sorted;
    if (names.empty())
        return sorted;
    const char* limit = content + content_size;

    // The bytes of the tuple that vary, and whether a part is longer than
    // its prefix anywhere.
    const Tuple reference = TupleOf(content, limit, names[0]);
    Tuple varying{};
    bool long_first = false, long_second = false;
    for (const SortName& name : names) {
        const Tuple t = TupleOf(content, limit, name);
        for (int w = 0; w < kTupleWords; ++w)
            varying.words[w] |= t.words[w] ^ reference.words[w];
        long_first |= name.first_size > kPrefixBytes;
        long_second |= name.second_size > kPrefixBytes;
    }
    const WordPlan plan = PlanWord(varying, long_first, long_second);

    std::vector<Record> records(names.size());
    for (std::uint32_t i = 0; i < names.size(); ++i) {
        const std::uint64_t word = WordOf(plan, TupleOf(content, limit, names[i]));
        records[i] = {std::uint32_t(word), std::uint32_t(word >> 32), i};
    }
    RadixSort(records);

    if (!plan.whole) {
        for (std::size_t i = 0; i < records.size();) {
            std::size_t j = i + 1;
            while (j < records.size() && records[j].Word() == records[i].Word())
                ++j;
            if (j - i > 1)
                SortTies(content, names, records.data() + i, records.data() + j);
            i = j;
        }
    }

    sorted.order.resize(records.size());
    sorted.ties.resize(records.size());
    sorted.ties[0] = kNewFirst;
    sorted.order[0] = records[0].name;
    for (std::size_t i = 1; i < records.size(); ++i) {
        if (!plan.whole && i + kPrefetchNamesAhead < records.size())
            __builtin_prefetch(content + names[records[i + kPrefetchNamesAhead].name].first);
        sorted.order[i] = records[i].name;
        sorted.ties[i] = TieOf(content, names, plan, records[i - 1], records[i]);
    }
    return sorted;
}
