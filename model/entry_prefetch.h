// Reading a table's entries in order: their bytes lie all over the content,
// so those a few entries ahead are asked for while these are read.
#pragma once

#include <cstddef>

#include "model/entry_table.h"

// A few entries' worth of the memory latency: nearer, the bytes are not
// there in time; farther, they are pushed out of the cache again before use.
constexpr std::size_t kPrefetchEntriesAhead = 8;

// Asks for the bytes of the entry kPrefetchEntriesAhead after entry e, if
// there is one. A key lies just before its value, so both come.
inline void PrefetchEntryAhead(const EntryTable& table, std::size_t e)
{
    if (e + kPrefetchEntriesAhead < table.entries.size())
        __builtin_prefetch(table.content + table.entries[e + kPrefetchEntriesAhead].value);
}
