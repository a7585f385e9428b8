// Heap accounting for the benchmarks: the program's operator new and
// delete (bench/heap_count.cpp) keep these counts; a benchmark resets the
// peak and the large-block counts before the call it measures.
#pragma once

#include <cstddef>

// Blocks this large or larger: a Windows heap takes them from the system
// and gives them back when they are freed, so each costs fresh pages.
constexpr std::size_t kLargeBlock = std::size_t(1) << 20;

extern std::size_t heap_now;     // bytes held now
extern std::size_t heap_peak;    // the most held since it was last set
extern std::size_t large_blocks; // blocks of kLargeBlock or more asked for
extern std::size_t large_bytes;  // and their bytes
