// One read of the block, taken whole: its content, the table of its entries
// and the two numbers of its status line, made once and then moved, never
// copied or parsed again.
#pragma once

#include <memory>

#include "model/entry_table.h"
#include "model/shared_block.h"
#include "model/view_text.h"

struct Snapshot {
    // Held on the heap, so that a move leaves its bytes where they are: the
    // table points into them (a short string would move its bytes along).
    std::unique_ptr<const ByteString> content;
    // Empty when the snapshot was made without one (a raw print needs none).
    EntryTable table;
    StatusNumbers numbers{};
};

// Takes the content over, and parses it when `with_table`. Throws
// std::bad_alloc when it does not fit in memory.
Snapshot MakeSnapshot(ByteString&& content, bool with_table);
Snapshot MakeSnapshot(const ByteString& content, bool with_table) = delete;

// What a pane shows for the snapshot in a mode, as BuildViewText gives it
// for the same content: the raw text, or the grouped report of its table
// (so a Grouped view needs a snapshot made with its table).
ByteString SnapshotViewText(const Snapshot& snapshot, DisplayMode mode);
