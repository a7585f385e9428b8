/*
 * Rebuilds the index's cells. Growing moves each occupied cell to its first free probe place in a
 * table twice the size. Presizing empties the index at a power of two that keeps `expected` within
 * 3/4.
 */
#include "model/hash_index.h"

#include <utility>

void GrowIndex(HashIndex& index)
{
    std::vector<std::uint64_t> old = std::move(index.cells);
    index.cells.assign(old.empty() ? kIndexMinCells : old.size() * 2, 0);
    const std::size_t mask = index.cells.size() - 1;
    for (std::uint64_t cell : old) {
        if (!cell)
            continue;
        // A cell holds its hash in its high half, so its new place is found without reading the
        // content.
        std::size_t i = (cell >> 32) & mask;
        while (index.cells[i])
            i = (i + 1) & mask;
        index.cells[i] = cell;
    }
}

void PresizeIndex(HashIndex& index, std::size_t expected)
{
    std::size_t cells = kIndexMinCells;
    // For 100 expected, 64 and 128 cells fall short (192 and 384 are below 400), so the index gets
    // 256.
    while (cells * kIndexLoadNumerator < expected * kIndexLoadDenominator)
        cells *= 2;
    index.cells.assign(cells, 0);
    index.used = 0;
}
