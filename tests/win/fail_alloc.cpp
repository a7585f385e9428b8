/*
 * Replaces global operator new and delete: FailAllocationAfter arms a countdown that new
 * decrements, throwing bad_alloc when it reaches zero, while each block's _msize is added to held
 * on allocation and subtracted on delete.
 */
#include "tests/win/fail_alloc.h"

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
long countdown = 0;
std::atomic<long long> held{0};
}

void FailAllocationAfter(long n)
{
    countdown = n;
}

long long HeldBytes()
{
    return held.load();
}

void* operator new(std::size_t size)
{
    if (countdown > 0 && --countdown == 0)
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) {
        held += _msize(p);
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    if (p)
        held -= _msize(p);
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}
