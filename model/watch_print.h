// What a watch prints for each new content of the block: the decisions of
// every watch of ridava-dump, apart from the reading, the clock and the
// output, which the program's one loop brings.
#pragma once

#include <cstddef>

#include "model/clock_text.h"
#include "model/decoder.h"
#include "model/snapshot.h"

enum WatchKind {
    ViewWatch,   // the rendering of `mode` at every new content, after a separator line
    ChangesWatch, // the grouped report first, then the lines of what changed
    JsonWatch,   // the JSON table at each change of the table or of its numbers
    JsonChangesWatch, // the JSON table first, then a JSON line of what changed
};

struct WatchFormat {
    WatchKind kind = ViewWatch;
    DisplayMode mode = Grouped; // for ViewWatch
};

// Whether the watch's snapshots need their table (MakeSnapshot's with_table).
bool WatchNeedsTable(const WatchFormat& format);

// The print for `now`, given the snapshot printed last (none before the
// first print), at the moment `time`: empty when nothing the watch shows
// has changed since. A rendering is taken as a pane shows it, up to its
// first NUL, and ends with a line end. Decoded text goes through `decoder`,
// which adds its U+FFFD characters to `replacements`. Throws
// std::bad_alloc when it does not fit in memory.
ByteString WatchPrint(const WatchFormat& format, const Snapshot* printed, const Snapshot& now, ClockTime time,
                      const Decoder& decoder, std::size_t& replacements);
