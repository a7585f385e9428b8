// Parsing walks the content with memchr from one delimiter to the next; every
// id, key and value is a contiguous run of the content, so the table holds
// pointers into it and copies no bytes. Groups and (group, key) pairs are
// found through two open-addressing hash indexes while walking (last value
// wins in place); the order is made once at the end by bucketing the entries
// by group rank and sorting each bucket by key.
#include "model/entry_table.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

namespace {

constexpr char kIdKey[] = "id";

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

std::uint32_t HashBytes(std::string_view bytes, std::uint64_t seed)
{
    std::uint64_t h = std::hash<std::string_view>()(bytes) ^ (seed * 0x9E3779B97F4A7C15ull);
    h ^= h >> 31;
    return std::uint32_t(h ^ (h >> 32));
}

bool SameBytes(const char* a, std::uint32_t a_size, std::string_view b)
{
    return a_size == b.size() && std::memcmp(a, b.data(), a_size) == 0;
}

struct Walk {
    std::vector<Group> groups;        // in order of first appearance; first = its "id" entry
    std::vector<Entry> entries;       // in order of first write
    std::vector<std::uint32_t> owner; // group of each entry
    HashIndex group_index;
    HashIndex entry_index;
};

std::uint32_t FindOrAddGroup(Walk& walk, std::string_view id)
{
    const auto fresh = std::uint32_t(walk.groups.size());
    const std::uint32_t g = FindOrInsert(walk.group_index, HashBytes(id, 0), fresh, [&](std::uint32_t i) {
        return SameBytes(walk.groups[i].id, walk.groups[i].id_size, id);
    });
    if (g == fresh) {
        const auto e = std::uint32_t(walk.entries.size());
        walk.entries.push_back({kIdKey, id.data(), 2, std::uint32_t(id.size())});
        walk.owner.push_back(g);
        FindOrInsert(walk.entry_index, HashBytes(kIdKey, g + 1), e, [](std::uint32_t) { return false; });
        walk.groups.push_back({id.data(), std::uint32_t(id.size()), e, 0});
    }
    return g;
}

void SetEntry(Walk& walk, std::uint32_t g, std::string_view key, std::string_view value)
{
    const auto fresh = std::uint32_t(walk.entries.size());
    const std::uint32_t e = FindOrInsert(walk.entry_index, HashBytes(key, g + 1), fresh, [&](std::uint32_t i) {
        return walk.owner[i] == g && SameBytes(walk.entries[i].key, walk.entries[i].key_size, key);
    });
    if (e == fresh) {
        walk.entries.push_back({key.data(), value.data(), std::uint32_t(key.size()), std::uint32_t(value.size())});
        walk.owner.push_back(g);
    } else {
        walk.entries[e].value = value.data();
        walk.entries[e].value_size = std::uint32_t(value.size());
    }
}

void WalkContent(Walk& walk, const char* p, const char* end)
{
    for (;;) {
        const auto* dot = static_cast<const char*>(std::memchr(p, '.', std::size_t(end - p)));
        if (!dot)
            return;
        const std::string_view id(p, std::size_t(dot - p));
        const std::uint32_t g = FindOrAddGroup(walk, id);
        Entry& automatic = walk.entries[walk.groups[g].first];
        automatic.value = id.data();
        automatic.value_size = std::uint32_t(id.size());

        p = dot + 1;
        const auto* separator = static_cast<const char*>(std::memchr(p, 0x01, std::size_t(end - p)));
        if (!separator)
            return;
        const std::string_view key(p, std::size_t(separator - p));

        // The value ends at the first CR that is followed by LF; a lone CR,
        // and the byte after it, stay in the value.
        p = separator + 1;
        const char* cr = p;
        for (;;) {
            cr = static_cast<const char*>(std::memchr(cr, '\r', std::size_t(end - cr)));
            if (!cr || cr + 1 == end)
                return;
            if (cr[1] == '\n')
                break;
            ++cr;
        }
        SetEntry(walk, g, key, std::string_view(p, std::size_t(cr - p)));
        p = cr + 2;
    }
}

} // namespace

EntryTable ParseEntries(const ByteString& content)
{
    // A block's header is 32 bits, so its content stays below 4 GiB; sizes
    // in the table are 32-bit accordingly.
    const std::size_t size = std::min<std::size_t>(content.size(), 0xFFFFFFFFu);
    const char* begin = content.data();
    const auto* nul = static_cast<const char*>(std::memchr(begin, 0, size));
    const char* end = nul ? nul : begin + size;

    Walk walk;
    walk.entries.reserve(std::size_t(std::count(begin, end, '\n')) + 1);
    walk.owner.reserve(walk.entries.capacity());
    WalkContent(walk, begin, end);
    walk.group_index = HashIndex();
    walk.entry_index = HashIndex();

    // Rank the groups by id, then move every entry into its group's bucket
    // in place (each swap settles one entry), then sort each bucket by key.
    const auto group_count = std::uint32_t(walk.groups.size());
    std::vector<std::uint32_t> order(group_count);
    for (std::uint32_t g = 0; g < group_count; ++g)
        order[g] = g;
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return IdOf(walk.groups[a]) < IdOf(walk.groups[b]); });
    std::vector<std::uint32_t> rank(group_count);
    for (std::uint32_t r = 0; r < group_count; ++r)
        rank[order[r]] = r;

    std::vector<std::uint32_t> start(std::size_t(group_count) + 1, 0);
    for (std::uint32_t& owner : walk.owner) {
        owner = rank[owner];
        ++start[owner + 1];
    }
    for (std::uint32_t r = 0; r < group_count; ++r)
        start[r + 1] += start[r];
    std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
    for (std::uint32_t r = 0; r < group_count; ++r) {
        while (next[r] < start[r + 1]) {
            const std::uint32_t i = next[r];
            const std::uint32_t target = walk.owner[i];
            if (target == r) {
                ++next[r];
                continue;
            }
            const std::uint32_t j = next[target]++;
            std::swap(walk.entries[i], walk.entries[j]);
            std::swap(walk.owner[i], walk.owner[j]);
        }
    }
    walk.owner = std::vector<std::uint32_t>();

    EntryTable table;
    table.groups.reserve(group_count);
    for (std::uint32_t r = 0; r < group_count; ++r) {
        const Group& group = walk.groups[order[r]];
        const auto first = walk.entries.begin() + start[r];
        const auto last = walk.entries.begin() + start[r + 1];
        std::sort(first, last, [](const Entry& a, const Entry& b) { return KeyOf(a) < KeyOf(b); });
        table.groups.push_back({group.id, group.id_size, start[r], start[r + 1] - start[r]});
    }
    table.entries = std::move(walk.entries);
    return table;
}

ByteString FormatGroupedReport(const EntryTable& table)
{
    std::size_t size = table.groups.empty() ? 0 : 2 * (table.groups.size() - 1);
    for (const Entry& entry : table.entries)
        size += std::size_t(entry.key_size) + entry.value_size + 4;

    ByteString text(size, '\0');
    char* out = text.data();
    for (std::size_t g = 0; g < table.groups.size(); ++g) {
        if (g) {
            *out++ = '\r';
            *out++ = '\n';
        }
        const Group& group = table.groups[g];
        for (std::uint32_t e = group.first; e < group.first + group.count; ++e) {
            const Entry& entry = table.entries[e];
            std::memcpy(out, entry.key, entry.key_size);
            out += entry.key_size;
            *out++ = ':';
            *out++ = ' ';
            std::memcpy(out, entry.value, entry.value_size);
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
