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

// The shape of block L (2,000 groups, 300,000 entries, shuffled) with values
// of Japanese text in UTF-8, about as many bytes.
BenchBlock MakeJapaneseBlock();

// The content with 1 % of its entries different: a third of those changed
// in value, a third removed, a third added. The content is lines of
// distinct entries without a NUL, as the generated blocks are.
std::string WithOnePercentChanged(const std::string& content, std::uint32_t seed);

// The plain way to build the grouped report, kept as the measure to beat: a
// byte-at-a-time state machine with std::string accumulators and nested
// std::map, formatted by appending.
std::string BaselineGroupedText(const std::string& content);
