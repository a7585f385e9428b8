// Parsing walks the content from one delimiter to the next, sixteen bytes
// at a time; every id, key and value is a contiguous run of the content, so
// the table holds offsets into it and copies no bytes. Groups and (group,
// key) pairs are found through two open-addressing hash indexes while
// walking, lines read in small batches so that the index cells they need
// are fetched ahead, and a repeated key overwrites its value in place (the
// last one wins). The order is made once at the end: the groups are ranked
// by id, the entries moved into their group's bucket in one stable pass, and
// each bucket is sorted by key (by the first 16 bytes kept beside each
// entry, and only on a tie by the content).
#include "model/entry_table.h"

#include <algorithm>
#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Linear-probing index: a cell holds a 32-bit hash and position + 1 (0 = free).
struct HashIndex {
    std::vector<std::uint64_t> cells;
    std::size_t used = 0;
};

void GrowIndex(HashIndex& index)
{
    std::vector<std::uint64_t> old = std::move(index.cells);
    index.cells.assign(old.empty() ? 64 : old.size() * 2, 0);
    const std::size_t mask = index.cells.size() - 1;
    for (std::uint64_t cell : old) {
        if (!cell)
            continue;
        std::size_t i = (cell >> 32) & mask;
        while (index.cells[i])
            i = (i + 1) & mask;
        index.cells[i] = cell;
    }
}

// Room for `expected` positions without growing.
void PresizeIndex(HashIndex& index, std::size_t expected)
{
    std::size_t cells = 64;
    while (cells * 3 < expected * 4)
        cells *= 2;
    index.cells.assign(cells, 0);
}

// The position stored under hash for which same(position) holds; when there
// is none, fresh is stored and returned.
template <class Same>
std::uint32_t FindOrInsert(HashIndex& index, std::uint32_t hash, std::uint32_t fresh, Same same)
{
    if ((index.used + 1) * 4 > index.cells.size() * 3)
        GrowIndex(index);
    const std::size_t mask = index.cells.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint64_t cell = index.cells[i];
        if (!cell) {
            index.cells[i] = std::uint64_t(hash) << 32 | (std::uint64_t(fresh) + 1);
            ++index.used;
            return fresh;
        }
        const auto position = std::uint32_t(cell) - 1;
        if (std::uint32_t(cell >> 32) == hash && same(position))
            return position;
    }
}

std::uint64_t Load64(const char* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

std::uint32_t Load32(const char* p)
{
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// Up to 7 bytes as one word without a call to memcpy: two overlapping
// 4-byte loads, or the first, middle and last byte. Given n, different
// bytes give different words.
std::uint64_t LoadShort(const char* p, std::size_t n)
{
    if (n >= 4)
        return Load32(p) | std::uint64_t(Load32(p + n - 4)) << 32;
    if (n > 0)
        return std::uint64_t(static_cast<unsigned char>(p[0])) |
               std::uint64_t(static_cast<unsigned char>(p[n / 2])) << 8 |
               std::uint64_t(static_cast<unsigned char>(p[n - 1])) << 16;
    return 0;
}

// A short-key hash: eight bytes at a time, multiply and fold.
std::uint32_t HashBytes(const char* p, std::size_t n, std::uint64_t seed)
{
    constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = (seed + 1) * k ^ n;
    if (n < 8) {
        h = (h ^ LoadShort(p, n)) * k;
    } else {
        const char* last = p + n - 8;
        for (; p < last; p += 8) {
            h = (h ^ Load64(p)) * k;
            h ^= h >> 32;
        }
        h = (h ^ Load64(last)) * k; // overlaps what came before when n % 8 != 0
    }
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return std::uint32_t(h ^ (h >> 32));
}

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

// An entry (or a group, as id, size and position) with the first 16 bytes
// of its key in front, as big-endian words of the zero-padded prefix, so
// that most comparisons never touch the content.
struct Prefixed {
    std::uint64_t high;
    std::uint64_t low;
    Entry entry;
};

Prefixed MakePrefixed(const char* bytes, const Entry& entry)
{
    unsigned char head[16] = {};
    std::memcpy(head, bytes, entry.key_size < 16 ? entry.key_size : 16);
    std::uint64_t high, low;
    std::memcpy(&high, head, 8);
    std::memcpy(&low, head + 8, 8);
    return {__builtin_bswap64(high), __builtin_bswap64(low), entry};
}

const char* KeyBytes(const char* content, const Entry& entry)
{
    return entry.key == kAutomaticIdKey ? "id" : content + entry.key;
}

// Sorts by key bytes. Large runs go through a least-significant-digit radix
// sort over the 16-byte prefix, a byte a pass, skipping the bytes that every
// key shares; runs of equal prefixes are then finished by comparison.
void SortPrefixed(const char* content, std::vector<Prefixed>& keys, std::vector<Prefixed>& scratch)
{
    const auto before = [content](const Prefixed& a, const Prefixed& b) {
        if (a.high != b.high)
            return a.high < b.high;
        if (a.low != b.low)
            return a.low < b.low;
        // Equal first 16 bytes (zero-padded): the rest decides, or the size.
        const std::uint32_t m = a.entry.key_size, n = b.entry.key_size;
        if (m > 16 && n > 16)
            return BytesBefore(KeyBytes(content, a.entry) + 16, m - 16, KeyBytes(content, b.entry) + 16, n - 16);
        return m < n;
    };
    if (keys.size() < 4096) {
        std::sort(keys.begin(), keys.end(), before);
        return;
    }
    auto digit = [](const Prefixed& k, int d) {
        return std::uint32_t((d < 8 ? k.low : k.high) >> (8 * (d % 8))) & 0xFF;
    };
    // A digit's counts do not depend on the order, so one pass counts them
    // all.
    std::uint32_t count[16][256] = {};
    for (const Prefixed& k : keys)
        for (int d = 0; d < 16; ++d)
            ++count[d][digit(k, d)];
    scratch.resize(keys.size());
    for (int d = 0; d < 16; ++d) {
        std::uint32_t* next = count[d];
        if (next[digit(keys[0], d)] == keys.size())
            continue; // every key has this byte
        std::uint32_t sum = 0;
        for (int v = 0; v < 256; ++v) {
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

// Ids and keys are mostly short: up to 16 bytes are compared with two
// overlapping loads from each side, never reading outside either run.
bool SameBytes(const char* a, std::size_t a_size, const char* b, std::size_t b_size)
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

// The first c in [p, end), or nullptr: the first 64 bytes inline, sixteen
// at a time, since most ids, keys and values are short; memchr beyond.
const char* FindByte(const char* p, const char* end, char c)
{
#ifdef __SSE2__
    const __m128i wanted = _mm_set1_epi8(c);
    for (int chunk = 0; chunk < 4 && end - p >= 16; ++chunk, p += 16) {
        const int hits = _mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), wanted));
        if (hits)
            return p + __builtin_ctz(unsigned(hits));
    }
#endif
    return static_cast<const char*>(std::memchr(p, c, std::size_t(end - p)));
}

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// The first and last eight bytes of a run (a shorter run folded into head):
// runs of up to 16 bytes with equal sizes and fingerprints are equal.
struct Fingerprint {
    std::uint64_t head;
    std::uint64_t tail;
    bool operator==(const Fingerprint&) const = default;
};

Fingerprint FingerprintOf(const char* p, std::size_t n)
{
    if (n >= 8)
        return {Load64(p), Load64(p + n - 8)};
    return {LoadShort(p, n), 0};
}

struct WalkGroup {
    std::uint32_t id;
    std::uint32_t id_size;
    std::uint32_t id_entry; // an entry of the content keyed "id", or kNone
    std::uint32_t last_dot; // where the automatic "id" entry was last written
    Fingerprint fingerprint; // lets most lookups skip the content
};

struct WalkEntry {
    Entry entry;
    std::uint32_t group; // position in Walk::groups, later the group's rank
};

struct Walk {
    const char* content;
    std::vector<WalkGroup> groups;  // in order of first appearance
    std::vector<WalkEntry> entries; // in order of first write
    HashIndex group_index;
    HashIndex entry_index;
};

// One line of the content as the walk read it: its id, and its entry when
// the line reached its CR LF (complete); otherwise only its group counts.
struct Line {
    std::uint32_t id;
    std::uint32_t id_size;
    std::uint32_t id_hash;
    std::uint32_t key_hash;
    bool complete;
    Entry entry;
    Fingerprint id_fingerprint;
};

void Prefetch(const HashIndex& index, std::uint32_t hash)
{
    if (!index.cells.empty())
        __builtin_prefetch(&index.cells[hash & (index.cells.size() - 1)]);
}

// Reads at most `room` lines from p on, asking early for the index cells
// they will need; returns how many were read. p moves past the last complete
// line, or to end when the walk is over.
std::size_t ReadLines(const Walk& walk, const char*& p, const char* end, Line* lines, std::size_t room)
{
    const char* const base = walk.content;
    std::size_t n = 0;
    while (n < room) {
        const char* dot = FindByte(p, end, '.');
        if (!dot) {
            p = end;
            break;
        }
        Line& line = lines[n++];
        line.id = std::uint32_t(p - base);
        line.id_size = std::uint32_t(dot - p);
        line.id_hash = HashBytes(p, line.id_size, 0);
        line.id_fingerprint = FingerprintOf(p, line.id_size);
        line.complete = false;
        Prefetch(walk.group_index, line.id_hash);

        const char* key = dot + 1;
        const char* separator = FindByte(key, end, '\x01');
        if (!separator) {
            p = end;
            break;
        }
        // The value ends at the first CR that is followed by LF; a lone CR,
        // and the byte after it, stay in the value.
        const char* cr = separator + 1;
        for (;;) {
            cr = FindByte(cr, end, '\r');
            if (!cr || cr + 1 == end || cr[1] == '\n')
                break;
            ++cr;
        }
        if (!cr || cr + 1 == end) {
            p = end;
            break;
        }
        line.complete = true;
        line.entry = {std::uint32_t(key - base), std::uint32_t(separator - key), std::uint32_t(separator + 1 - base),
                      std::uint32_t(cr - separator - 1)};
        line.key_hash = HashBytes(key, line.entry.key_size, line.id_hash);
        Prefetch(walk.entry_index, line.key_hash);
        p = cr + 2;
    }
    return n;
}

std::uint32_t FindOrAddGroup(Walk& walk, const Line& line)
{
    const char* bytes = walk.content + line.id;
    const auto fresh = std::uint32_t(walk.groups.size());
    const std::uint32_t g = FindOrInsert(walk.group_index, line.id_hash, fresh, [&](std::uint32_t i) {
        const WalkGroup& group = walk.groups[i];
        return group.id_size == line.id_size && group.fingerprint == line.id_fingerprint &&
               (line.id_size <= 16 || std::memcmp(walk.content + group.id, bytes, line.id_size) == 0);
    });
    if (g == fresh)
        walk.groups.push_back({line.id, line.id_size, kNone, 0, line.id_fingerprint});
    return g;
}

void SetEntry(Walk& walk, std::uint32_t g, const Line& line)
{
    const char* key = walk.content + line.entry.key;
    const std::uint32_t key_size = line.entry.key_size;
    const auto fresh = std::uint32_t(walk.entries.size());
    const std::uint32_t e = FindOrInsert(walk.entry_index, line.key_hash, fresh, [&](std::uint32_t i) {
        const WalkEntry& known = walk.entries[i];
        return known.group == g && SameBytes(walk.content + known.entry.key, known.entry.key_size, key, key_size);
    });
    if (e == fresh) {
        walk.entries.push_back({line.entry, g});
        if (SameBytes(key, key_size, "id", 2))
            walk.groups[g].id_entry = e;
    } else {
        walk.entries[e].entry.value = line.entry.value;
        walk.entries[e].entry.value_size = line.entry.value_size;
    }
}

// Lines are read in small batches, so the index cells of a batch are on
// their way from memory while the lines before them are entered.
void WalkContent(Walk& walk, const char* end)
{
    constexpr std::size_t kBatch = 16;
    Line lines[kBatch];
    const char* p = walk.content;
    while (p < end) {
        const std::size_t n = ReadLines(walk, p, end, lines, kBatch);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t g = FindOrAddGroup(walk, lines[i]);
            walk.groups[g].last_dot = lines[i].id + lines[i].id_size;
            if (lines[i].complete)
                SetEntry(walk, g, lines[i]);
        }
    }
}

// Every "." writes its group's "id" entry, and so does every complete line
// keyed "id"; offsets tell which came last, since such a line's value lies
// after its own dot.
void SettleIdEntries(Walk& walk)
{
    for (std::uint32_t g = 0; g < walk.groups.size(); ++g) {
        const WalkGroup& group = walk.groups[g];
        if (group.id_entry == kNone) {
            walk.entries.push_back({{kAutomaticIdKey, 2, group.id, group.id_size}, g});
        } else if (group.last_dot > walk.entries[group.id_entry].entry.value) {
            walk.entries[group.id_entry].entry.value = group.id;
            walk.entries[group.id_entry].entry.value_size = group.id_size;
        }
    }
}

// Ranks the groups by id: order[r] is the walk's position of the group of
// rank r.
std::vector<std::uint32_t> RankGroups(const Walk& walk)
{
    const auto group_count = std::uint32_t(walk.groups.size());
    // The groups as entries: id as the key, position as the value.
    std::vector<Prefixed> ids;
    ids.reserve(group_count);
    for (std::uint32_t g = 0; g < group_count; ++g) {
        if (g + 8 < group_count)
            __builtin_prefetch(walk.content + walk.groups[g + 8].id);
        const WalkGroup& group = walk.groups[g];
        ids.push_back(MakePrefixed(walk.content + group.id, {group.id, group.id_size, g, 0}));
    }
    std::vector<Prefixed> scratch;
    SortPrefixed(walk.content, ids, scratch);
    std::vector<std::uint32_t> order(group_count);
    for (std::uint32_t r = 0; r < group_count; ++r)
        order[r] = ids[r].entry.value;
    return order;
}

// Gives the table its groups in rank order and moves every entry into its
// group's bucket, in one stable pass: a count per rank, then the places.
// The walk is spent afterwards.
void PlaceInBuckets(Walk& walk, const std::vector<std::uint32_t>& order, EntryTable& table)
{
    const auto group_count = std::uint32_t(order.size());
    std::vector<std::uint32_t> rank(group_count);
    for (std::uint32_t r = 0; r < group_count; ++r)
        rank[order[r]] = r;

    table.groups.resize(group_count);
    for (std::uint32_t r = 0; r < group_count; ++r)
        table.groups[r] = {walk.groups[order[r]].id, walk.groups[order[r]].id_size, 0, 0};
    for (WalkEntry& e : walk.entries) {
        e.group = rank[e.group];
        ++table.groups[e.group].count;
    }
    std::uint32_t first = 0;
    for (Group& group : table.groups) {
        group.first = first;
        first += group.count;
    }
    std::vector<std::uint32_t> next(group_count);
    for (std::uint32_t r = 0; r < group_count; ++r)
        next[r] = table.groups[r].first;
    table.entries.resize(walk.entries.size());
    for (const WalkEntry& e : walk.entries)
        table.entries[next[e.group]++] = e.entry;
    walk = Walk{};
}

// Few entries: insertion sort in place, straight on the bytes.
void InsertionSortByKey(const char* content, Entry* run, std::uint32_t count)
{
    for (std::uint32_t i = 1; i < count; ++i) {
        const Entry entry = run[i];
        const char* key = KeyBytes(content, entry);
        std::uint32_t j = i;
        for (; j > 0; --j) {
            const Entry& before = run[j - 1];
            if (!BytesBefore(key, entry.key_size, KeyBytes(content, before), before.key_size))
                break;
            run[j] = before;
        }
        run[j] = entry;
    }
}

// Sorts each group's bucket by key; one scratch array serves every bucket.
void SortBuckets(EntryTable& table)
{
    std::vector<Prefixed> keys, scratch;
    for (std::size_t g = 0; g < table.groups.size(); ++g) {
        const Group& group = table.groups[g];
        if (g + 4 < table.groups.size()) { // the keys of a group ahead, on their way
            const Group& ahead = table.groups[g + 4];
            for (std::uint32_t e = ahead.first; e < ahead.first + ahead.count && e < ahead.first + 8; ++e)
                if (table.entries[e].key != kAutomaticIdKey)
                    __builtin_prefetch(table.content + table.entries[e].key);
        }
        if (group.count <= 8) {
            InsertionSortByKey(table.content, table.entries.data() + group.first, group.count);
            continue;
        }
        keys.clear();
        for (std::uint32_t e = group.first; e < group.first + group.count; ++e) {
            if (e + 8 < table.entries.size() && table.entries[e + 8].key != kAutomaticIdKey)
                __builtin_prefetch(table.content + table.entries[e + 8].key);
            const Entry& entry = table.entries[e];
            keys.push_back(MakePrefixed(KeyBytes(table.content, entry), entry));
        }
        SortPrefixed(table.content, keys, scratch);
        Entry* out = table.entries.data() + group.first;
        for (const Prefixed& key : keys)
            *out++ = key.entry;
    }
}

} // namespace

EntryTable ParseEntries(const ByteString& content)
{
    // A block's content holds at most 2^32 - 5 bytes (its header is 32 bits),
    // so 32-bit offsets reach all of it and kAutomaticIdKey stays beyond it.
    const std::size_t size = std::min<std::size_t>(content.size(), 0xFFFFFFFEu);
    const auto* nul = static_cast<const char*>(std::memchr(content.data(), 0, size));
    const char* end = nul ? nul : content.data() + size;

    // Room for the entries of typical lines (48 bytes or more); a content
    // of shorter lines makes the vector grow.
    Walk walk{content.data(), {}, {}, {}, {}};
    walk.entries.reserve(std::size_t(end - content.data()) / 48 + 16);
    PresizeIndex(walk.entry_index, std::min<std::size_t>(walk.entries.capacity(), 4096));
    WalkContent(walk, end);
    SettleIdEntries(walk);
    walk.group_index = HashIndex();
    walk.entry_index = HashIndex();

    EntryTable table;
    table.content = content.data();
    PlaceInBuckets(walk, RankGroups(walk), table);
    SortBuckets(table);
    return table;
}

ByteString FormatGroupedReport(const EntryTable& table)
{
    std::size_t size = table.groups.empty() ? 0 : 2 * (table.groups.size() - 1);
    for (const Entry& entry : table.entries)
        size += std::size_t(entry.key_size) + entry.value_size + 4;

    ByteString text(size, '\0');
    char* out = text.data();
    const char* base = table.content;
    const std::size_t count = table.entries.size();
    for (std::size_t g = 0; g < table.groups.size(); ++g) {
        if (g) {
            *out++ = '\r';
            *out++ = '\n';
        }
        const Group& group = table.groups[g];
        for (std::uint32_t e = group.first; e < group.first + group.count; ++e) {
            // The entries' bytes lie all over the content: ask for those a
            // few entries ahead while copying these.
            if (e + 8 < count)
                __builtin_prefetch(base + table.entries[e + 8].value);
            const Entry& entry = table.entries[e];
            std::memcpy(out, KeyBytes(base, entry), entry.key_size);
            out += entry.key_size;
            *out++ = ':';
            *out++ = ' ';
            std::memcpy(out, base + entry.value, entry.value_size);
            out += entry.value_size;
            *out++ = '\r';
            *out++ = '\n';
        }
    }
    return text;
}

ByteString BuildGroupedText(const ByteString& content)
{
    return FormatGroupedReport(ParseEntries(content));
}
