#include "tests/engine/memory/AllocationCount.h"

#include <cstdlib>
#include <new>

namespace {
thread_local long long t_allocations = 0;
}

long long AllocationsOnThisThread()
{
    return t_allocations;
}

// The test program's own allocation functions: the library's allocations
// come through them too, since `operator new` is replaced for the whole
// program. The array and no-throw forms call this one.
void *operator new(std::size_t size)
{
    ++t_allocations;
    if (void *block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void *block) noexcept
{
    std::free(block);
}

void operator delete(void *block, std::size_t) noexcept
{
    std::free(block);
}
