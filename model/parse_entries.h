// The entry table of a block's content.
#pragma once

#include "model/entry_table.h"
#include "model/shared_block.h"

// Walks the content up to its first NUL: "id.key<01>value<CR><LF>" lines,
// last value wins, an automatic "id" entry at every ".".
// The table points into the content and lives as long as it does: a
// temporary would leave it dangling, so passing one does not compile.
EntryTable ParseEntries(const ByteString& content);
EntryTable ParseEntries(const ByteString&& content) = delete;
