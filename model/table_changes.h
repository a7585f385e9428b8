// What changed between two tables of the same block, for a watch that
// prints only changes.
#pragma once

#include <string_view>
#include <vector>

#include "model/entry_table.h"
#include "model/shared_block.h"

enum ChangeKind { Added, Changed, Removed };

// One entry added, changed (value is the new one) or removed (value empty).
// The views point into the contents of the two tables compared.
struct TableChange {
    ChangeKind kind;
    std::string_view group;
    std::string_view key;
    std::string_view value;
};

// Every entry whose presence or value differs, sorted by group id, then key,
// in byte order. A group that appears or vanishes brings its "id" entry, as
// every group has one; bytes that leave the table as it was give nothing.
std::vector<TableChange> CompareTables(const EntryTable& before, const EntryTable& after);

// "+ GROUP.KEY: VALUE", "~ GROUP.KEY: VALUE" or "- GROUP.KEY", each ending
// CR LF, in the changes' order: bytes of the block's code page, like the
// grouped report.
ByteString FormatChangeLines(const std::vector<TableChange>& changes);
