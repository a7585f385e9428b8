// Block contents for the benchmarks, generated from fixed seeds so every run
// and every machine sees the same bytes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct BenchBlock {
    std::string name;
    std::string content;
};

std::vector<BenchBlock> MakeBenchBlocks();

// The plain way to build the grouped report, kept as the measure to beat: a
// byte-at-a-time state machine with std::string accumulators and nested
// std::map, formatted by appending.
std::string BaselineGroupedText(const std::string& content);
