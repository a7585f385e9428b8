// The structural scan: finds the delimiters of "id.key<01>value<CR><LF>"
// lines, a batch at a time. It keeps no state of its own and knows nothing
// of groups or order.
#pragma once

#include <cstddef>
#include <cstdint>

// One line as the scan read it: its id, and when the line reached its CR LF
// (complete) its key and value; an incomplete line is the last one of the
// content, and only its id counts. Offsets are from the content's start.
struct Line {
    std::uint32_t id;
    std::uint32_t id_size;
    std::uint32_t key; // the key follows the id's dot: id + id_size + 1
    std::uint32_t key_size;
    std::uint32_t value; // the value follows the key's 0x01: key + key_size + 1
    std::uint32_t value_size;
    bool complete;
};

// Lines are read this many at a time: enough that the call is paid once
// per many lines, few enough that the batch stays in the L1 cache.
constexpr std::size_t kLineBatch = 64;

// Reads at most `room` lines of the content that starts at base, from p on,
// up to end, into lines; returns how many were read. p moves past the last
// complete line, or to end when nothing more can be read: no "." left, or a
// last line cut short.
std::size_t ScanLines(const char* base, const char*& p, const char* end, Line* lines, std::size_t room);
