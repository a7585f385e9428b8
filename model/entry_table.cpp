// Parsing walks the content with memchr from one delimiter to the next; every
// id, key and value is a contiguous run of the content, so the table holds
// offsets into it and copies no bytes. Groups and (group, key) pairs are
// found through two open-addressing hash indexes while walking, and a
// repeated key overwrites its value in place (the last one wins). The order
// is made once at the end: the groups are ranked by id, the entries moved
// into their group's bucket in one stable pass, and each bucket is sorted by
// key.
#include "model/entry_table.h"

#include <algorithm>
#include <bit>
#include <cstring>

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

// A short-key hash: eight bytes at a time, multiply and fold.
std::uint32_t HashBytes(const char* p, std::size_t n, std::uint64_t seed)
{
    constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = (seed + 1) * k ^ n;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * k;
        h ^= h >> 32;
    }
    if (n) {
        std::uint64_t w = 0;
        std::memcpy(&w, p, n);
        h = (h ^ w) * k;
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

// A sort key that holds the first 16 bytes in order, so most comparisons
// never touch the content: big-endian words of the zero-padded prefix.
struct Prefixed {
    std::uint64_t high;
    std::uint64_t low;
    const char* bytes;
    std::uint32_t size;
    std::uint32_t item;
};

Prefixed MakePrefixed(const char* bytes, std::uint32_t size, std::uint32_t item)
{
    unsigned char head[16] = {};
    std::memcpy(head, bytes, size < 16 ? size : 16);
    std::uint64_t high, low;
    std::memcpy(&high, head, 8);
    std::memcpy(&low, head + 8, 8);
    return {__builtin_bswap64(high), __builtin_bswap64(low), bytes, size, item};
}

bool PrefixedBefore(const Prefixed& a, const Prefixed& b)
{
    if (a.high != b.high)
        return a.high < b.high;
    if (a.low != b.low)
        return a.low < b.low;
    // Equal first 16 bytes (zero-padded): the rest decides, or the size.
    if (a.size > 16 && b.size > 16)
        return BytesBefore(a.bytes + 16, a.size - 16, b.bytes + 16, b.size - 16);
    return a.size < b.size;
}

bool SameBytes(const char* a, std::size_t a_size, const char* b, std::size_t b_size)
{
    return a_size == b_size && std::memcmp(a, b, a_size) == 0;
}

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

struct WalkGroup {
    std::uint32_t id;
    std::uint32_t id_size;
    std::uint32_t id_entry; // an entry of the content keyed "id", or kNone
    std::uint32_t last_dot; // where the automatic "id" entry was last written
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
        const auto* dot = static_cast<const char*>(std::memchr(p, '.', std::size_t(end - p)));
        if (!dot) {
            p = end;
            break;
        }
        Line& line = lines[n++];
        line.id = std::uint32_t(p - base);
        line.id_size = std::uint32_t(dot - p);
        line.id_hash = HashBytes(p, line.id_size, 0);
        line.complete = false;
        Prefetch(walk.group_index, line.id_hash);

        const char* key = dot + 1;
        const auto* separator = static_cast<const char*>(std::memchr(key, 0x01, std::size_t(end - key)));
        if (!separator) {
            p = end;
            break;
        }
        // The value ends at the first CR that is followed by LF; a lone CR,
        // and the byte after it, stay in the value.
        const char* cr = separator + 1;
        for (;;) {
            cr = static_cast<const char*>(std::memchr(cr, '\r', std::size_t(end - cr)));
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
        return SameBytes(walk.content + walk.groups[i].id, walk.groups[i].id_size, bytes, line.id_size);
    });
    if (g == fresh)
        walk.groups.push_back({line.id, line.id_size, kNone, 0});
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

const char* KeyBytes(const char* content, const Entry& entry)
{
    return entry.key == kAutomaticIdKey ? "id" : content + entry.key;
}

} // namespace

EntryTable ParseEntries(const ByteString& content)
{
    EntryTable table;
    table.content = content.data();
    const std::size_t size = std::min<std::size_t>(content.size(), 0xFFFFFFFEu);
    const auto* nul = static_cast<const char*>(std::memchr(content.data(), 0, size));
    const char* end = nul ? nul : content.data() + size;

    // Room for the entries of typical lines (48 bytes or more); a content
    // of shorter lines makes the vector grow.
    Walk walk{content.data(), {}, {}, {}, {}};
    walk.entries.reserve(std::size_t(end - content.data()) / 48 + 16);
    PresizeIndex(walk.entry_index, walk.entries.capacity());
    WalkContent(walk, end);
    SettleIdEntries(walk);
    walk.group_index = HashIndex();
    walk.entry_index = HashIndex();

    // Rank the groups by id.
    const auto group_count = std::uint32_t(walk.groups.size());
    std::vector<std::uint32_t> order(group_count);
    {
        std::vector<Prefixed> ids;
        ids.reserve(group_count);
        for (std::uint32_t g = 0; g < group_count; ++g) {
            if (g + 8 < group_count)
                __builtin_prefetch(table.content + walk.groups[g + 8].id);
            ids.push_back(MakePrefixed(table.content + walk.groups[g].id, walk.groups[g].id_size, g));
        }
        std::sort(ids.begin(), ids.end(), PrefixedBefore);
        for (std::uint32_t r = 0; r < group_count; ++r)
            order[r] = ids[r].item;
    }
    std::vector<std::uint32_t> rank(group_count);
    for (std::uint32_t r = 0; r < group_count; ++r)
        rank[order[r]] = r;

    // Count per rank, then place every entry in its bucket in one pass.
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
    {
        std::vector<std::uint32_t> next(group_count);
        for (std::uint32_t r = 0; r < group_count; ++r)
            next[r] = table.groups[r].first;
        table.entries.resize(walk.entries.size());
        for (const WalkEntry& e : walk.entries)
            table.entries[next[e.group]++] = e.entry;
        walk = Walk{};
    }

    // Sort each bucket by key; one scratch array serves every bucket.
    std::vector<Prefixed> keys;
    std::vector<Entry> sorted;
    for (const Group& group : table.groups) {
        keys.clear();
        for (std::uint32_t e = group.first; e < group.first + group.count; ++e) {
            if (e + 8 < table.entries.size() && table.entries[e + 8].key != kAutomaticIdKey)
                __builtin_prefetch(table.content + table.entries[e + 8].key);
            const Entry& entry = table.entries[e];
            keys.push_back(MakePrefixed(KeyBytes(table.content, entry), entry.key_size, e));
        }
        std::sort(keys.begin(), keys.end(), PrefixedBefore);
        sorted.clear();
        for (const Prefixed& key : keys)
            sorted.push_back(table.entries[key.item]);
        std::copy(sorted.begin(), sorted.end(), table.entries.begin() + group.first);
    }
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
