// Recordings of the block, measured beside the grouped report: the size of
// a frame that changes 1 % of L's entries against the bytes that changed,
// the time to encode one, and the time to read a 1,000-frame recording to
// its last state.
#pragma once

#include <vector>

#include "bench/blocks.h"

// Registers the benchmarks on blocks L and M (taken from blocks). Returns
// false, saying why, when a recording does not read back as written.
bool RegisterRecordingBenchmarks(const std::vector<BenchBlock>& blocks);
