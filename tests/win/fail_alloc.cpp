#include "tests/win/fail_alloc.h"

#include <cstdlib>
#include <new>

namespace {
long countdown = 0;
}

void FailAllocationAfter(long n)
{
    countdown = n;
}

void* operator new(std::size_t size)
{
    if (countdown > 0 && --countdown == 0)
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
