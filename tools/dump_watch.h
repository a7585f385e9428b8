// ridava-dump's watches: one loop for every kind (model/watch_print.h),
// which reads the block every `seconds`, makes each new content a snapshot
// once and writes what the watch makes of it, until Ctrl+C or until the
// reader of standard output is gone (both 0). A failed write ends it with 3,
// memory that runs out with 5 (tools/dump_modes.h). While the block is gone
// or empty nothing is printed, and a note on standard error says when it
// went and came back; the next print compares with the last one printed.
#pragma once

#include <cstdint>
#include <functional>

#include "model/watch_print.h"

// One read of a watch's source: the block's content (empty when it is
// empty) when `found`, and the moment of the read.
enum class SourceRead { Found, Absent, NoMemory, End };
using WatchSource = std::function<SourceRead(ByteString& content, ClockTime& time, std::uint64_t& needed)>;

// The live block, read at once and then every `seconds` until Ctrl+C
// (End); NoMemory with the bytes `needed` when a copy does not fit.
WatchSource LiveBlock(double seconds);

// Runs a watch over the reads of `source` until it ends.
int RunWatch(const WatchSource& source, const WatchFormat& format, unsigned code_page);
