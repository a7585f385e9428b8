// The grouped report: the entry table written out as text.
#pragma once

#include "model/entry_table.h"
#include "model/shared_block.h"

// "key: value<CR><LF>" for every entry, in the table's order, an empty line
// between groups; nothing for an empty table.
ByteString FormatGroupedReport(const EntryTable& table);

// The grouped report of a block's content: ParseEntries then
// FormatGroupedReport, so it stops where the walk does, at the first NUL.
ByteString BuildGroupedText(const ByteString& content);
