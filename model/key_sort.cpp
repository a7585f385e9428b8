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
#include <bit>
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
// A radix digit is at most 11 bits: its 2,048 counters (8 KiB) stay in the
// L1 cache, and the 20-odd bits that real names vary in take two passes.
// Fewer names take digits of fewer bits, about as many counters as names,
// so that the counters never outweigh the records they sort.
constexpr int kRadixBits = 11;
// Below this many names a comparison sort of the words beats counting
// the digits' buckets.
constexpr std::size_t kRadixSortMinNames = 64;
// The sample the word is first planned from: enough names to meet every
// bit that real names vary in, few enough to cost nothing beside the rest.
constexpr std::size_t kSampledNames = 1024;
// How far ahead, in names, their bytes are asked for while the words are
// made: the names lie in the content's order, but the hardware's own
// prefetching does not keep up with two short reads a line.
constexpr std::size_t kPrefetchNamesAhead = 32;
// How far ahead, in ranks, the content of names whose words tie is asked
// for while they are compared: a few names' worth of memory latency.
constexpr std::size_t kPrefetchTiesAhead = 8;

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
    LoadPrefix(content + SecondOffset(name), name.second_size, limit, t.words[3], t.words[4]);
    t.words[5] = std::min(name.second_size, kSizeCap);
    return t;
}

// Where the word's bits come from: within one byte of a tuple word, the
// bits from the highest to the lowest that vary. The bits above and below
// them are the same in every name, so the field orders as the byte does.
struct Field {
    int word;
    int from; // shift of the field's lowest bit in the tuple word
    std::uint64_t mask;
    int to; // shift of that bit in the name's word
};

struct WordPlan {
    Field fields[kTupleWords * kWordBytes];
    int count = 0;
    int bits = 0;                 // the word's bits in use, at its low end
    std::uint64_t first_bits = 0; // the word's bits that come from the first part
    bool whole = false;           // the word is the whole name
};

// long_first: some first part is longer than its prefix. Its bytes beyond
// the prefix weigh more than the whole second part, so the word then holds
// only bits of the first part.
WordPlan PlanWord(const Tuple& varying, bool long_first, bool long_second)
{
    WordPlan plan;
    constexpr int kByteBits = 8;
    int widths[kTupleWords * kWordBytes];
    int missed = 0; // varying bits left out
    const int usable = long_first ? kTupleWords / 2 : kTupleWords;
    for (int w = 0; w < kTupleWords; ++w) {
        for (int shift = 64 - kByteBits; shift >= 0; shift -= kByteBits) {
            const auto bits = unsigned((varying.words[w] >> shift) & 0xFF);
            if (!bits)
                continue;
            const int high = 31 - __builtin_clz(bits), low = __builtin_ctz(bits);
            int width = high - low + 1;
            if (w >= usable || plan.bits == 64) {
                missed += width;
                continue;
            }
            // A field that does not fit gives its highest bits.
            const int room = 64 - plan.bits;
            int from = shift + low;
            if (width > room) {
                missed += width - room;
                from += width - room;
                width = room;
            }
            widths[plan.count] = width;
            plan.fields[plan.count++] = {w, from, width == 64 ? ~0ull : (1ull << width) - 1, 0};
            plan.bits += width;
        }
    }
    plan.whole = missed == 0 && !long_first && !long_second;
    // Field k lands below the fields before it.
    int to = plan.bits;
    for (int k = 0; k < plan.count; ++k) {
        to -= widths[k];
        plan.fields[k].to = to;
        if (plan.fields[k].word < kTupleWords / 2)
            plan.first_bits |= plan.fields[k].mask << to;
    }
    return plan;
}

std::uint64_t WordOf(const WordPlan& plan, const Tuple& t)
{
    std::uint64_t word = 0;
    for (int k = 0; k < plan.count; ++k) {
        const Field& field = plan.fields[k];
        word |= (t.words[field.word] >> field.from & field.mask) << field.to;
    }
    return word;
}

// A name's word and its position. The records and their scratch copy are
// the sort's largest memory, so a word of at most 32 bits, as real names
// give, takes a record of 8 bytes, and a wider one a record of 12.
// A record is left unset when made, so that sizing the records and their
// scratch copy does not clear them: every one is written before it is read.
struct NarrowRecord {
    std::uint32_t word;
    std::uint32_t name;
    NarrowRecord() {}
    NarrowRecord(std::uint32_t w, std::uint32_t n) : word(w), name(n) {}
    std::uint64_t Word() const { return word; }
    static NarrowRecord Of(std::uint64_t word, std::uint32_t name) { return {std::uint32_t(word), name}; }
};
struct WideRecord {
    std::uint32_t low;
    std::uint32_t high;
    std::uint32_t name;
    WideRecord() {}
    WideRecord(std::uint32_t l, std::uint32_t h, std::uint32_t n) : low(l), high(h), name(n) {}
    std::uint64_t Word() const { return std::uint64_t(high) << 32 | low; }
    static WideRecord Of(std::uint64_t word, std::uint32_t name) { return {std::uint32_t(word), std::uint32_t(word >> 32), name}; }
};
constexpr int kNarrowWordBits = 32;

// Least significant digit first, over the word's bits in use, skipping the
// digits that every word shares; stable, so equal words keep their
// positions' order.
template <class Record>
void RadixSort(std::vector<Record>& records, int bits)
{
    if (records.size() < kRadixSortMinNames) {
        std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
            return a.Word() != b.Word() ? a.Word() < b.Word() : a.name < b.name;
        });
        return;
    }
    const int digit_bits = std::min(kRadixBits, int(std::bit_width(records.size())) - 1);
    const std::uint32_t values = 1u << digit_bits;
    const int digits = (bits + digit_bits - 1) / digit_bits;
    // A digit's counts do not depend on the order, so one pass counts them
    // all.
    std::vector<std::uint32_t> counts(std::size_t(digits) * values);
    for (const Record& r : records) {
        const std::uint64_t word = r.Word();
        for (int d = 0; d < digits; ++d)
            ++counts[std::size_t(d) * values + ((word >> (digit_bits * d)) & (values - 1))];
    }
    std::vector<Record> scratch;
    for (int d = 0; d < digits; ++d) {
        std::uint32_t* next = counts.data() + std::size_t(d) * values;
        const int shift = digit_bits * d;
        if (next[(records[0].Word() >> shift) & (values - 1)] == records.size())
            continue; // every word has this digit
        std::uint32_t sum = 0;
        for (std::uint32_t v = 0; v < values; ++v) {
            const std::uint32_t here = next[v];
            next[v] = sum;
            sum += here;
        }
        scratch.resize(records.size());
        for (const Record& r : records)
            scratch[next[(r.Word() >> shift) & (values - 1)]++] = r;
        records.swap(scratch);
    }
}

std::string_view FirstOf(const char* content, const SortName& name)
{
    return {content + name.first, name.first_size};
}

std::string_view SecondOf(const char* content, const SortName& name)
{
    return {content + SecondOffset(name), name.second_size};
}

// Names whose words tie, in name order; equal names keep their order.
template <class Record>
void SortTies(const char* content, const std::vector<SortName>& names, Record* first, Record* last)
{
    std::stable_sort(first, last, [&](const Record& a, const Record& b) {
        const SortName& x = names[a.name];
        const SortName& y = names[b.name];
        const int order = CompareBytes(FirstOf(content, x), FirstOf(content, y));
        return order != 0 ? order < 0 : CompareBytes(SecondOf(content, x), SecondOf(content, y)) < 0;
    });
}

template <class Record>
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

// What a set of names varies in.
struct Survey {
    Tuple varying;
    bool long_first;
    bool long_second;

    void Add(const Tuple& t, const SortName& name, const Tuple& reference)
    {
        for (int w = 0; w < kTupleWords; ++w)
            varying.words[w] |= t.words[w] ^ reference.words[w];
        long_first |= name.first_size > kPrefixBytes;
        long_second |= name.second_size > kPrefixBytes;
    }

    bool Covers(const Survey& other) const
    {
        for (int w = 0; w < kTupleWords; ++w)
            if (other.varying.words[w] & ~varying.words[w])
                return false;
        return long_first == other.long_first && long_second == other.long_second;
    }
};

// Sorts by the words of plan. With a sample given, the pass that makes the
// words also surveys all the names, and gives up (false) when they vary
// where the sample did not.
template <class Record>
bool SortWith(const char* content, const char* limit, const std::vector<SortName>& names, const WordPlan& plan,
              const Tuple& reference, const Survey* sample, Survey& all, SortedNames& sorted)
{
    std::vector<Record> records(names.size());
    for (std::uint32_t i = 0; i < names.size(); ++i) {
        if (i + kPrefetchNamesAhead < names.size())
            __builtin_prefetch(content + names[i + kPrefetchNamesAhead].first);
        const Tuple t = TupleOf(content, limit, names[i]);
        if (sample)
            all.Add(t, names[i], reference);
        records[i] = Record::Of(WordOf(plan, t), i);
    }
    if (sample && !sample->Covers(all))
        return false;
    RadixSort(records, plan.bits);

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
        if (!plan.whole && i + kPrefetchTiesAhead < records.size())
            __builtin_prefetch(content + names[records[i + kPrefetchTiesAhead].name].first);
        sorted.order[i] = records[i].name;
        sorted.ties[i] = TieOf(content, names, plan, records[i - 1], records[i]);
    }
    return true;
}

} // namespace

SortedNames SortNames(const char* content, std::size_t content_size, const std::vector<SortName>& names)
{
    SortedNames sorted;
    if (names.empty())
        return sorted;
    const char* limit = content + content_size;

    // The word is planned from a sample of the names spread over all of
    // them, and the words made in the same pass that finds the bits that
    // vary in all the names; only when those are more than the sample's is
    // the word planned again and made once more.
    const Tuple reference = TupleOf(content, limit, names[0]);
    Survey sample{};
    const std::size_t step = std::max<std::size_t>(1, names.size() / kSampledNames);
    for (std::size_t i = 0; i < names.size(); i += step)
        sample.Add(TupleOf(content, limit, names[i]), names[i], reference);
    const WordPlan plan = PlanWord(sample.varying, sample.long_first, sample.long_second);
    Survey all{};
    const bool narrow = plan.bits <= kNarrowWordBits;
    if (narrow ? SortWith<NarrowRecord>(content, limit, names, plan, reference, &sample, all, sorted)
               : SortWith<WideRecord>(content, limit, names, plan, reference, &sample, all, sorted))
        return sorted;
    const WordPlan full = PlanWord(all.varying, all.long_first, all.long_second);
    if (full.bits <= kNarrowWordBits)
        SortWith<NarrowRecord>(content, limit, names, full, reference, nullptr, all, sorted);
    else
        SortWith<WideRecord>(content, limit, names, full, reference, nullptr, all, sorted);
    return sorted;
}
