// The table, its numbers and its changes as JSON, one line each, for
// scripts: UTF-8 without a byte order mark, each line ending CR LF. Every
// id, key and value goes through the decoder given, which adds the U+FFFD
// characters it writes to replacements; then only '"', '\' and U+0000 to
// U+001F are escaped ("\n", "\r", "\t", "\b", "\f", else "\u00xx"), every
// other character is written as itself. Names that decode alike stay
// separate members, in the table's order.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "model/decoder.h"
#include "model/entry_table.h"
#include "model/shared_block.h"
#include "model/table_changes.h"

// {"total":N,"in_use":N}: the two numbers of the status line.
ByteString JsonStatusLine(const ByteString& snapshot);

// {"total":N,"in_use":N,"groups":{"GROUP":{"KEY":"VALUE",...},...}}: the
// groups and entries of the grouped report, in its order. The table is the
// snapshot's.
ByteString JsonTableLine(const ByteString& snapshot, const EntryTable& table, const Decoder& decoder,
                         std::size_t& replacements);

// A watch's line with the whole table: {"time":TIME,"total":N,"in_use":N,
// "groups":{...}}. time is the caller's UTF-8 text, written as a string.
ByteString JsonWatchTableLine(std::string_view time, const ByteString& snapshot, const EntryTable& table,
                              const Decoder& decoder, std::size_t& replacements);

// A watch's line with what changed: {"time":TIME,"total":N,"in_use":N,
// "set":{"GROUP":{"KEY":"VALUE",...},...},"removed":{"GROUP":["KEY",...],...}},
// both always present; the numbers are those of the snapshot now.
ByteString JsonWatchChangesLine(std::string_view time, const ByteString& snapshot,
                                const std::vector<TableChange>& changes, const Decoder& decoder,
                                std::size_t& replacements);

// One value as a JSON string on a line of its own.
ByteString JsonValueLine(std::string_view value, const Decoder& decoder, std::size_t& replacements);
