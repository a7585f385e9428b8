// Parsing by sorting, without probing: the scan lists every complete line
// as a name of two parts, its group id and its key (model/line_scan.h); one
// sort puts the names in the table's order (model/key_sort.h), so that the
// lines of a group, and the writes of one entry, lie side by side; the
// sorted names are gathered into ranked entries, the lists of lines freed,
// and the table read off the ranked entries in one pass, so that the lists
// and the table are never held at once. Every id, key and value stays a run
// of the content: the table holds offsets into it and copies no bytes.
#include "model/parse_entries.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "model/byte_runs.h"
#include "model/key_sort.h"
#include "model/line_scan.h"

namespace {

// A block's total size, its header included, is a 32-bit number, so its
// content holds at most 2^32 - 1 - 4 bytes: 32-bit offsets reach all of it
// and kAutomaticIdKey stays beyond it.
constexpr std::size_t kMaxContentBytes = 0xFFFFFFFFu - kBlockHeaderBytes;
// The lines' lists are reserved for lines of this many bytes or more,
// typical of real blocks; a content of shorter lines makes them grow.
constexpr std::size_t kTypicalLineBytes = 44;
constexpr std::size_t kReservedExtraLines = 16; // so a tiny content never grows them
// How far ahead, in ranks, a name (and its value's size) is asked for while
// the sorted names are gathered: their places are all over the lists.
constexpr std::size_t kPrefetchRanksAhead = 16;
// The names met last, by a hash of their bytes: 4,096 cells of 8 bytes
// stay in the L1 and L2 caches, and hold a block's names that are written
// again and again (a status that changes, a counter); those then take one
// place in the sort however often they are written. A name may sit in
// either cell of a pair, so that two names of one cell do not push each
// other out at every round of writes.
constexpr int kRecentNamesBits = 12;
// The hash's mix: the words folded in half, so that the last bytes of a
// name, where numbered names differ, reach the low bits; then two odd
// multipliers (2^64 over the golden ratio, and murmur's finalizer) spread
// every bit over the high bits, from which the cell is taken.
constexpr std::uint64_t kHashMultiplierA = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t kHashMultiplierB = 0xC2B2AE3D27D4EB4Full;
constexpr int kHashFoldShift = 32;
constexpr int kHashMixShift = 29;

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// The content's entries as the sort and the table need them: each name
// once for every run of writes that the recent names caught, with its last
// value.
struct Lines {
    std::vector<SortName> names;           // (id, key) of the complete lines, in the content's order
    std::vector<std::uint32_t> value_size; // each value follows its key's 0x01
    std::vector<std::int8_t> beside_id;    // where each key sorts against "id": -1, 0 or 1
    bool has_tail = false;                 // a last line cut short, whose id still counts
    Line tail{};
};

// The last eight bytes of the run [p, p + n), fewer when it is shorter,
// read as one word without reading before base.
std::uint64_t TailWord(const char* base, const char* p, std::uint32_t n)
{
    if (n >= 8)
        return Load64(p + n - 8);
    if (p + n - base >= 8)
        return n ? Load64(p + n - 8) >> (8 * (8 - n)) : 0;
    std::uint64_t word = 0;
    std::memcpy(&word, p, n);
    return word;
}

// A cell of the recent names: a hash of the name, and its place in the
// lists plus one (0: empty).
struct RecentName {
    std::uint32_t hash;
    std::uint32_t place;
};

Lines ScanContent(const char* content, const char* end)
{
    Lines lines;
    const std::size_t expected = std::size_t(end - content) / kTypicalLineBytes + kReservedExtraLines;
    lines.names.reserve(expected);
    lines.value_size.reserve(expected);
    lines.beside_id.reserve(expected);
    // No more cells than lines expected: a small content does not pay for
    // clearing all of them.
    const int bits = std::min(kRecentNamesBits, std::max(1, int(std::bit_width(expected)) - 1));
    std::vector<RecentName> recent(std::size_t(1) << bits);
    Line batch[kLineBatch];
    const char* p = content;
    while (p < end) {
        const std::size_t n = ScanLines(content, p, end, batch, kLineBatch);
        for (std::size_t i = 0; i < n; ++i) {
            const Line& line = batch[i];
            if (!line.complete) {
                lines.has_tail = true;
                lines.tail = line;
                continue;
            }
            const std::string_view id(content + line.id, line.id_size), key(content + line.key, line.key_size);
            std::uint64_t mixed = TailWord(content, id.data(), line.id_size) ^
                                  std::rotl(TailWord(content, key.data(), line.key_size), kHashFoldShift) ^ line.key_size;
            mixed = (mixed ^ mixed >> kHashFoldShift) * kHashMultiplierA;
            mixed = (mixed ^ mixed >> kHashMixShift) * kHashMultiplierB;
            const auto hash = std::uint32_t(mixed >> 32);
            RecentName* pair = &recent[(hash >> (32 - bits)) & ~std::size_t(1)];
            bool caught = false;
            for (int k = 0; k < 2 && !caught; ++k) {
                const RecentName& cell = pair[k];
                if (!cell.place || cell.hash != hash)
                    continue;
                SortName& known = lines.names[cell.place - 1];
                if (SameBytes({content + known.first, known.first_size}, id) &&
                    SameBytes({content + SecondOffset(known), known.second_size}, key)) {
                    // The same bytes at the later line: its dot and value count now.
                    known = {line.id, line.id_size, line.key_size};
                    lines.value_size[cell.place - 1] = line.value_size;
                    caught = true;
                }
            }
            if (caught)
                continue;
            lines.names.push_back({line.id, line.id_size, line.key_size});
            lines.value_size.push_back(line.value_size);
            const int order = CompareBytes(key, kIdKeyName);
            lines.beside_id.push_back(std::int8_t((order > 0) - (order < 0)));
            // The older of the pair gives way.
            pair[pair[1].place < pair[0].place] = {hash, std::uint32_t(lines.names.size())};
        }
    }
    return lines;
}

// An entry in the table's order, before the groups' "id" entries are
// placed: its key, and its value, which follows the key's 0x01. 12 bytes,
// so that these and the table fit together in less than the content.
struct RankedEntry {
    std::uint32_t key;
    std::uint32_t key_size;
    std::uint32_t value_size;
    // Left unset, so that sizing the list does not clear it: every one is
    // written before it is read.
    RankedEntry() {}
    RankedEntry(std::uint32_t k, std::uint32_t ks, std::uint32_t vs) : key(k), key_size(ks), value_size(vs) {}
};

// What the table needs of each ranked entry beside it: whether it starts a
// group, and where its key sorts against "id".
constexpr std::uint8_t kStartsGroup = 1;
constexpr int kBesideIdShift = 1; // (-1, 0, 1) + 1 above the group bit

// The entries in the table's order, without their lines' lists: what the
// table is read off once the sort's memory is freed.
struct Ranked {
    std::vector<RankedEntry> entries;
    std::vector<std::uint8_t> flags;
    std::vector<std::uint32_t> id_sizes; // of each group's id, in order
};

// Gathers the names in sorted order into ranked entries; of the writes of
// one entry the last wins, and its line stands for the entry (same bytes).
Ranked RankEntries(const Lines& lines, const SortedNames& sorted)
{
    Ranked ranked;
    const std::size_t count = sorted.order.size();
    std::size_t entries = 0, groups = 0;
    for (const NameTie tie : sorted.ties) {
        groups += tie == kNewFirst;
        entries += tie != kSameName;
    }
    // Written through plain pointers: a store through the flags' bytes would
    // otherwise make the compiler reload every vector's bounds.
    ranked.entries.resize(entries);
    ranked.flags.resize(entries);
    ranked.id_sizes.resize(groups);
    RankedEntry* out = ranked.entries.data();
    std::uint8_t* flags = ranked.flags.data();
    std::uint32_t* id_sizes = ranked.id_sizes.data();
    const std::uint32_t* order = sorted.order.data();
    const NameTie* ties = sorted.ties.data();
    const SortName* names = lines.names.data();
    const std::uint32_t* value_size = lines.value_size.data();
    const std::int8_t* beside_id = lines.beside_id.data();
    std::size_t e = 0;
    for (std::size_t r = 0; r < count; ++r) {
        if (r + kPrefetchRanksAhead < count) {
            const std::uint32_t ahead = order[r + kPrefetchRanksAhead];
            __builtin_prefetch(&names[ahead]);
            __builtin_prefetch(&value_size[ahead]);
            __builtin_prefetch(&beside_id[ahead]);
        }
        const std::uint32_t i = order[r];
        const SortName& name = names[i];
        const RankedEntry entry{SecondOffset(name), name.second_size, value_size[i]};
        if (ties[r] == kSameName) {
            // Equal names keep the order of their places, which is that of
            // their lines: a name caught again is always its latest place.
            // (The first name of all starts a group, so one comes before.)
            out[e - 1] = entry;
            continue;
        }
        if (ties[r] == kNewFirst)
            *id_sizes++ = name.first_size;
        out[e] = entry;
        flags[e++] = std::uint8_t((ties[r] == kNewFirst ? kStartsGroup : 0) | (beside_id[i] + 1) << kBesideIdShift);
    }
    return ranked;
}

// The group being read off the ranked entries.
struct OpenGroup {
    std::uint32_t id_entry = kNone; // its "id" entry, once placed
    bool explicit_id = false;       // that entry is a line keyed "id"
    std::uint32_t last_dot = 0;     // the dot of its last line
};

// Every "." writes its group's "id" entry, and so does every complete line
// keyed "id"; offsets tell which came last, since such a line's value lies
// after its own dot.
void CloseGroup(EntryTable& table, const OpenGroup& open)
{
    if (table.groups.empty())
        return;
    Group& group = table.groups.back();
    if (open.id_entry == kNone) {
        table.entries.push_back({kAutomaticIdKey, std::uint32_t(kIdKeyName.size()), group.id, group.id_size});
    } else if (open.explicit_id && open.last_dot > table.entries[open.id_entry].value) {
        table.entries[open.id_entry].value = group.id;
        table.entries[open.id_entry].value_size = group.id_size;
    }
    group.count = std::uint32_t(table.entries.size()) - group.first;
}

// Groups start where the id changes; each group's "id" entry goes where
// that key sorts. A group's id is a run of its first entry's line: the
// bytes before its key's dot.
void ReadTable(const Ranked& ranked, EntryTable& table)
{
    const std::size_t groups = ranked.id_sizes.size();
    table.groups.reserve(groups + 1);                          // and the last line's, if it is cut short
    table.entries.reserve(ranked.entries.size() + groups + 1); // with an automatic "id" entry each
    OpenGroup open;
    std::size_t g = 0;
    for (std::size_t r = 0; r < ranked.entries.size(); ++r) {
        const RankedEntry& ranked_entry = ranked.entries[r];
        const std::uint8_t flags = ranked.flags[r];
        const std::uint32_t dot = ranked_entry.key - 1;
        if (flags & kStartsGroup) {
            CloseGroup(table, open);
            const std::uint32_t id_size = ranked.id_sizes[g++];
            table.groups.push_back({dot - id_size, id_size, std::uint32_t(table.entries.size()), 0});
            open = OpenGroup();
        }
        open.last_dot = std::max(open.last_dot, dot);
        const int beside_id = (flags >> kBesideIdShift) - 1;
        if (open.id_entry == kNone && beside_id >= 0) {
            open.id_entry = std::uint32_t(table.entries.size());
            open.explicit_id = beside_id == 0;
            if (!open.explicit_id) {
                const Group& group = table.groups.back();
                table.entries.push_back({kAutomaticIdKey, std::uint32_t(kIdKeyName.size()), group.id, group.id_size});
            }
        }
        table.entries.push_back({ranked_entry.key, ranked_entry.key_size,
                                 ranked_entry.key + ranked_entry.key_size + 1, ranked_entry.value_size});
    }
    CloseGroup(table, open);
}

// A last line cut short writes its group's "id" entry after every other
// line, making the group if it has no complete line.
void AddTail(const Line& tail, EntryTable& table)
{
    const std::string_view id(table.content + tail.id, tail.id_size);
    const auto at = std::lower_bound(table.groups.begin(), table.groups.end(), id,
                                     [&](const Group& g, std::string_view wanted) {
                                         return CompareBytes(IdOf(table, g), wanted) < 0;
                                     });
    if (at != table.groups.end() && SameBytes(IdOf(table, *at), id)) {
        for (std::uint32_t e = at->first; e < at->first + at->count; ++e) {
            Entry& entry = table.entries[e];
            if (SameBytes(KeyOf(table, entry), kIdKeyName)) {
                entry.value = at->id;
                entry.value_size = at->id_size;
            }
        }
        return;
    }
    const std::uint32_t first = at == table.groups.end() ? std::uint32_t(table.entries.size()) : at->first;
    for (auto later = at; later != table.groups.end(); ++later)
        ++later->first;
    table.entries.insert(table.entries.begin() + first,
                         {kAutomaticIdKey, std::uint32_t(kIdKeyName.size()), tail.id, tail.id_size});
    table.groups.insert(at, {tail.id, tail.id_size, first, 1});
}

} // namespace

EntryTable ParseEntries(const ByteString& content)
{
    const std::size_t size = std::min(content.size(), kMaxContentBytes);
    const auto* nul = static_cast<const char*>(std::memchr(content.data(), 0, size));
    const char* end = nul ? nul : content.data() + size;

    EntryTable table;
    table.content = content.data();
    // Each step's memory is freed before the next grows, so that the lists
    // of lines, the sorted order and the table are never all held at once.
    Lines lines = ScanContent(content.data(), end);
    const bool has_tail = lines.has_tail;
    const Line tail = lines.tail;
    Ranked ranked;
    {
        const SortedNames sorted = SortNames(content.data(), content.size(), lines.names);
        ranked = RankEntries(lines, sorted);
        lines = Lines();
    }
    ReadTable(ranked, table);
    ranked = Ranked();
    if (has_tail)
        AddTail(tail, table);
    return table;
}
