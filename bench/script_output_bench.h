// What scripts get from a block, measured beside the grouped report: the
// table as JSON, and one step of a watch that prints only changes.
#pragma once

#include <vector>

#include "bench/blocks.h"

// Registers the benchmarks on blocks L (taken from blocks) and L_japanese,
// and the grouped report of L_japanese as their reference. Returns false,
// saying why, when a rendering does not hold what it should.
bool RegisterScriptOutputBenchmarks(const std::vector<BenchBlock>& blocks);
