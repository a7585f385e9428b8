// The walk that builds the table. It goes through the content line by line
// (model/line_scan.h); every id, key and value stays a run of the content,
// so the table holds offsets into it and copies no bytes. Groups and (group,
// key) pairs are found through two hash indexes (model/hash_index.h) while
// walking, and a repeated key overwrites its value in place (the last one
// wins). The order is made once at the end: the groups are ranked by id, the
// entries moved into their group's bucket in one stable pass, and each bucket
// sorted by key (model/key_sort.h).
#include "model/entry_table.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "model/byte_runs.h"
#include "model/hash_index.h"
#include "model/key_sort.h"
#include "model/line_scan.h"

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;
// A block's content holds at most 2^32 - 5 bytes (its header is 32 bits), so
// 32-bit offsets reach all of it and kAutomaticIdKey stays beyond it.
constexpr std::size_t kMaxContentBytes = 0xFFFFFFFEu;
// The entries vector is reserved for lines of this many bytes or more, typical
// of real blocks; a content of shorter lines makes it grow.
constexpr std::size_t kTypicalLineBytes = 48;
constexpr std::size_t kReservedExtraEntries = 16; // so a tiny content never grows it
// The entry index is presized for at most this many entries: beyond it, a
// guess from the size alone would cost more memory than growing does time.
constexpr std::size_t kPresizedEntries = 4096;
// How far ahead, in groups, an id is asked for while the groups are ranked.
constexpr std::uint32_t kPrefetchGroupsAhead = 8;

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

std::uint32_t FindOrAddGroup(Walk& walk, const Line& line)
{
    const char* bytes = walk.content + line.id;
    const auto fresh = std::uint32_t(walk.groups.size());
    const std::uint32_t g = FindOrInsert(walk.group_index, line.id_hash, fresh, [&](std::uint32_t i) {
        const WalkGroup& group = walk.groups[i];
        return SameBytes(walk.content + group.id, group.id_size, bytes, line.id_size);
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
        if (SameBytes(key, key_size, kIdKeyName.data(), kIdKeyName.size()))
            walk.groups[g].id_entry = e;
    } else {
        walk.entries[e].entry.value = line.entry.value;
        walk.entries[e].entry.value_size = line.entry.value_size;
    }
}

void WalkContent(Walk& walk, const char* end)
{
    Line lines[kLineBatch];
    const char* p = walk.content;
    while (p < end) {
        const std::size_t n = ScanLines(walk.content, p, end, lines, kLineBatch, walk.group_index, walk.entry_index);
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
            walk.entries.push_back({{kAutomaticIdKey, std::uint32_t(kIdKeyName.size()), group.id, group.id_size}, g});
        } else if (group.last_dot > walk.entries[group.id_entry].entry.value) {
            walk.entries[group.id_entry].entry.value = group.id;
            walk.entries[group.id_entry].entry.value_size = group.id_size;
        }
    }
}

// Ranks the groups by id: order[r] is the walk's position of the group of
// rank r. The table gives the content the ids lie in.
std::vector<std::uint32_t> RankGroups(const Walk& walk, const EntryTable& table)
{
    const auto group_count = std::uint32_t(walk.groups.size());
    // The groups as entries: id as the key, position as the value.
    std::vector<Prefixed> ids;
    ids.reserve(group_count);
    for (std::uint32_t g = 0; g < group_count; ++g) {
        if (g + kPrefetchGroupsAhead < group_count)
            __builtin_prefetch(walk.content + walk.groups[g + kPrefetchGroupsAhead].id);
        const WalkGroup& group = walk.groups[g];
        ids.push_back(MakePrefixed(walk.content + group.id, {group.id, group.id_size, g, 0}));
    }
    std::vector<Prefixed> scratch;
    SortPrefixed(table, ids, scratch);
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

} // namespace

EntryTable ParseEntries(const ByteString& content)
{
    const std::size_t size = std::min(content.size(), kMaxContentBytes);
    const auto* nul = static_cast<const char*>(std::memchr(content.data(), 0, size));
    const char* end = nul ? nul : content.data() + size;

    Walk walk{content.data(), {}, {}, {}, {}};
    walk.entries.reserve(std::size_t(end - content.data()) / kTypicalLineBytes + kReservedExtraEntries);
    PresizeIndex(walk.entry_index, std::min(walk.entries.capacity(), kPresizedEntries));
    WalkContent(walk, end);
    SettleIdEntries(walk);
    walk.group_index = HashIndex();
    walk.entry_index = HashIndex();

    EntryTable table;
    table.content = content.data();
    PlaceInBuckets(walk, RankGroups(walk, table), table);
    SortBuckets(table);
    return table;
}
