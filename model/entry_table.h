// Entries of a block's content, gathered by group id, and the grouped report.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "model/shared_block.h"

// One entry of a group. Key and value point into the content that was
// parsed (or, for the automatic "id" key, at a constant), so a table is
// only valid while that content lives.
struct Entry {
    const char* key;
    const char* value;
    std::uint32_t key_size;
    std::uint32_t value_size;
};

// A group and where its entries lie in EntryTable::entries.
struct Group {
    const char* id;
    std::uint32_t id_size;
    std::uint32_t first;
    std::uint32_t count;
};

// The two-level ordered map, kept flat: groups in ascending id order, each
// owning a run of entries in ascending key order. Both orders compare bytes
// as unsigned values, a prefix before any longer key.
struct EntryTable {
    std::vector<Group> groups;
    std::vector<Entry> entries;
};

inline std::string_view IdOf(const Group& group) { return {group.id, group.id_size}; }
inline std::string_view KeyOf(const Entry& entry) { return {entry.key, entry.key_size}; }
inline std::string_view ValueOf(const Entry& entry) { return {entry.value, entry.value_size}; }

// Walks the content up to its first NUL: "id.key<01>value<CR><LF>" lines,
// last value wins, an automatic "id" entry at every ".".
EntryTable ParseEntries(const ByteString& content);

// "key: value<CR><LF>" for every entry, an empty line between groups.
ByteString FormatGroupedReport(const EntryTable& table);

ByteString BuildGroupedText(const ByteString& content);
