// Sorting by key bytes: unsigned byte order, a prefix before any longer key
// (memcmp's order, then the size). Sorts the groups by id and each group's
// entries by key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/entry_table.h"

// The bytes of a key kept beside its entry, as big-endian words of the
// zero-padded prefix, so that most comparisons never touch the content.
constexpr std::uint32_t kKeyPrefixBytes = 16;

// From this many keys on, SortPrefixed radix-sorts: below it a comparison
// sort is faster than the passes, whose counting fills 16 x 256 counters
// before the first key moves.
constexpr std::size_t kRadixSortMinKeys = 4096;

// An entry (or a group, as id, size and position) with the first
// kKeyPrefixBytes of its key in front.
struct Prefixed {
    std::uint64_t high;
    std::uint64_t low;
    Entry entry;
};

// bytes are the entry's key bytes.
Prefixed MakePrefixed(const char* bytes, const Entry& entry);

// Sorts by key bytes, the keys' bytes being KeyOf(table, entry); only the
// table's content is used. Equal keys keep no particular order. scratch is
// working room that a caller may keep between calls.
void SortPrefixed(const EntryTable& table, std::vector<Prefixed>& keys, std::vector<Prefixed>& scratch);

// Sorts each group's run of entries by key.
void SortBuckets(EntryTable& table);
