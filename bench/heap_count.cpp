// Every allocation carries its size in front, so that delete knows what
// it gives back.
#include "bench/heap_count.h"

#include <cstdlib>
#include <cstring>
#include <new>

std::size_t heap_now = 0;
std::size_t heap_peak = 0;
std::size_t large_blocks = 0;
std::size_t large_bytes = 0;

namespace {
constexpr std::size_t kHeader = 16; // keeps the block's alignment
} // namespace

void* operator new(std::size_t size)
{
    auto* p = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!p)
        throw std::bad_alloc();
    std::memcpy(p, &size, sizeof size);
    heap_now += size;
    if (size >= kLargeBlock) {
        ++large_blocks;
        large_bytes += size;
    }
    if (heap_now > heap_peak)
        heap_peak = heap_now;
    return p + kHeader;
}

// The allocation came from malloc in the operator new above; GCC cannot see
// that through the replacement.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void operator delete(void* q) noexcept
{
    if (!q)
        return;
    auto* p = static_cast<unsigned char*>(q) - kHeader;
    std::size_t size;
    std::memcpy(&size, p, sizeof size);
    heap_now -= size;
    std::free(p);
}

void operator delete(void* q, std::size_t) noexcept
{
    operator delete(q);
}
