// Sorting names made of runs of content. A name has two parts, each a run:
// names sort by their first part, then by their second, each in the order
// of model/byte_runs.h (unsigned bytes, a prefix first). The sort knows
// nothing of what the parts mean.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Offsets and sizes of a name's two parts in the content. The second part
// starts one byte after the first ends; that byte belongs to neither, and
// not storing where the second part starts keeps a name at 12 bytes.
struct SortName {
    std::uint32_t first;
    std::uint32_t first_size;
    std::uint32_t second_size;
};

inline std::uint32_t SecondOffset(const SortName& name)
{
    return name.first + name.first_size + 1;
}

// How a name in sorted order stands to the one before it.
enum NameTie : std::uint8_t {
    kNewFirst,  // its first part differs (and the first name of all)
    kSameFirst, // the same first part, another second part
    kSameName,  // both parts the same
};

// The sorted order of names, whose runs lie in content[0, content_size):
// order[i] is the position in names of the name of rank i, names that are
// equal keeping their positions' order; ties[i] tells how that name stands
// to the one of rank i - 1.
struct SortedNames {
    std::vector<std::uint32_t> order;
    std::vector<NameTie> ties;
};

SortedNames SortNames(const char* content, std::size_t content_size, const std::vector<SortName>& names);
