// The entry table: a block's entries gathered by group id, its types and
// accessors. model/parse_entries.h builds it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Every id, key and value is a run of the parsed content; the table holds
// their offsets and sizes, not copies, and is valid while the content lives.
// A block's header is 32 bits, so offsets and sizes fit in 32 bits.
struct Entry {
    std::uint32_t key; // offset in the content, or kAutomaticIdKey
    std::uint32_t key_size;
    std::uint32_t value;
    std::uint32_t value_size;
};

struct Group {
    std::uint32_t id;
    std::uint32_t id_size;
    std::uint32_t first; // its entries: EntryTable::entries[first, first + count)
    std::uint32_t count;
};

// The key of the "id" entry that every group gets; it names no bytes of the
// content: the largest offset, beyond any content a block can hold.
constexpr std::uint32_t kAutomaticIdKey = 0xFFFFFFFFu;
// The bytes of that key, and of an entry of the content that overwrites it.
constexpr std::string_view kIdKeyName = "id";

// The two-level ordered map, kept flat: groups in ascending id order, each
// owning a run of entries in ascending key order. Both orders compare bytes
// as unsigned values, a prefix before any longer key.
struct EntryTable {
    const char* content = nullptr;
    std::vector<Group> groups;
    std::vector<Entry> entries;
};

inline std::string_view IdOf(const EntryTable& table, const Group& group)
{
    return {table.content + group.id, group.id_size};
}
inline std::string_view KeyOf(const EntryTable& table, const Entry& entry)
{
    return entry.key == kAutomaticIdKey ? kIdKeyName : std::string_view(table.content + entry.key, entry.key_size);
}
inline std::string_view ValueOf(const EntryTable& table, const Entry& entry)
{
    return {table.content + entry.value, entry.value_size};
}
