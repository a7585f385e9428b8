// The structural scan: finds the delimiters of "id.key<01>value<CR><LF>"
// lines, a batch at a time, and hashes each id and key on the way. It keeps
// no state of its own and knows nothing of groups or order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/entry_table.h"
#include "model/hash_index.h"

// One line as the scan read it: its id, and its entry when the line reached
// its CR LF (complete); an incomplete line is the last one of the content,
// and only its id counts.
struct Line {
    std::uint32_t id; // offsets from the content's start
    std::uint32_t id_size;
    std::uint32_t id_hash;  // HashBytes of the id, seeded with kIdHashSeed
    std::uint32_t key_hash; // HashBytes of the key, seeded with id_hash
    bool complete;
    Entry entry;
};

// Lines are read this many at a time, so that the index cells of a batch are
// on their way from memory while the lines before them are entered; 16
// lines' cells are about as many misses as a core keeps in flight.
constexpr std::size_t kLineBatch = 16;

// Reads at most `room` lines of the content that starts at base, from p on,
// up to end, into lines; returns how many were read. p moves past the last
// complete line, or to end when nothing more can be read: no "." left, or a
// last line cut short. Asks early for the cells of the two indexes that the
// lines' hashes point at; either index may be empty.
std::size_t ScanLines(const char* base, const char*& p, const char* end, Line* lines, std::size_t room,
                      const HashIndex& group_index, const HashIndex& entry_index);
