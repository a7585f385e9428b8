// ridava-dump's watches: one loop for every kind. It takes reads from a
// source (the live block every SECONDS), makes each new content a snapshot
// once, asks the watch's printer what to write and hands that to its sink
// (standard output, or a file). While the block is gone or empty a note on
// standard error says when it went and came back.
#pragma once

#include <cstdint>
#include <functional>

#include "model/watch_print.h"

// One read of a watch's source: the block's content (empty when it is
// empty) when Found, and the moment of the read; NoMemory with the bytes
// `needed` when a copy does not fit.
enum class SourceRead { Found, Absent, NoMemory, End };
using WatchSource = std::function<SourceRead(ByteString& content, ClockTime& time, std::uint64_t& needed)>;

// The live block, read at once and then every `seconds`, until Ctrl+C or,
// when `for_seconds` is above 0, until that long has passed.
WatchSource LiveBlock(double seconds, double for_seconds = 0);

// What the watch writes for a read: `now` is the new content's snapshot,
// or null while the block is absent (`absent`) or empty; `printed` is the
// snapshot it wrote for last (null before its first, and after a write for
// a gap). Empty: nothing to write. Replacements of decoded text are added
// to `replacements`. May throw std::bad_alloc.
using WatchPrinter = std::function<ByteString(const Snapshot* printed, const Snapshot* now, bool absent,
                                              ClockTime time, std::size_t& replacements)>;

// Where the bytes go: kDone when written; else the code that ends the
// watch, its reason already told (0 for a reader that went away).
constexpr int kWritten = -1;
using WatchSink = std::function<int(const ByteString& bytes)>;

// The printer of a text or JSON watch (model/watch_print.h); it writes
// nothing for an absent or empty block.
WatchPrinter TextPrinter(const WatchFormat& format, unsigned code_page);

// Standard output: a reader that went away ends the watch with 0, another
// failed write with 3.
int WriteToOutput(const ByteString& bytes);

// Runs a watch until its source ends (0), a write fails (the sink's code)
// or memory runs out (5). Snapshots carry their table when `with_table`.
int RunWatch(const WatchSource& source, const WatchPrinter& printer, const WatchSink& sink, bool with_table);
