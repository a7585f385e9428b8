// The open-addressing index the walk finds groups and (group, key) pairs
// with: linear probing over cells that hold a 32-bit hash and a position.
// Equal hashes alone never match: the caller's test of the bytes decides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A cell is hash << 32 | (position + 1); 0 is a free cell.
struct HashIndex {
    std::vector<std::uint64_t> cells;
    std::size_t used = 0;
};

// The smallest table: 64 cells, one 512-byte stretch, so a tiny content
// never grows the index.
constexpr std::size_t kIndexMinCells = 64;
// The index grows beyond 3/4 full: linear probing's runs stay short up to
// there and lengthen quickly past it.
constexpr std::size_t kIndexLoadNumerator = 3;
constexpr std::size_t kIndexLoadDenominator = 4;

// Twice the cells, every position moved to its new place.
void GrowIndex(HashIndex& index);

// An empty index with room for `expected` positions without growing.
void PresizeIndex(HashIndex& index, std::size_t expected);

// The position stored under hash for which same(position) holds; when there
// is none, fresh is stored and returned.
template <class Same>
std::uint32_t FindOrInsert(HashIndex& index, std::uint32_t hash, std::uint32_t fresh, Same same)
{
    if ((index.used + 1) * kIndexLoadDenominator > index.cells.size() * kIndexLoadNumerator)
        GrowIndex(index);
    const std::size_t mask = index.cells.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint64_t cell = index.cells[i];
        if (!cell) {
            index.cells[i] = std::uint64_t(hash) << 32 | (std::uint64_t(fresh) + 1);
            ++index.used;
            return fresh;
        }
        const auto position = std::uint32_t(cell) - 1;
        if (std::uint32_t(cell >> 32) == hash && same(position))
            return position;
    }
}

// Asks early for the cell where a lookup of hash starts.
inline void Prefetch(const HashIndex& index, std::uint32_t hash)
{
    if (!index.cells.empty())
        __builtin_prefetch(&index.cells[hash & (index.cells.size() - 1)]);
}
