#include "tests/engine/memory/AllocationCount.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace {
thread_local long long t_allocations = 0;
thread_local long long t_liveBytes = 0;
thread_local long long t_askedBytes = 0;
}

long long AllocationsOnThisThread()
{
    return t_allocations;
}

long long LiveBytesOnThisThread()
{
    return t_liveBytes;
}

long long BytesAskedOnThisThread()
{
    return t_askedBytes;
}

// The test program's own allocation functions: the library's allocations
// come through them too, since `operator new` is replaced for the whole
// program. Every unaligned form is replaced, each new with malloc and each
// delete with free: a sanitizer's allocator stands behind the forms left
// alone, and a block made by one and freed by the other is an error there.
namespace {
void *Take(std::size_t size) noexcept
{
    ++t_allocations;
    t_askedBytes += static_cast<long long>(size);
    void *block = std::malloc(size ? size : 1);
    if (block)
        t_liveBytes += static_cast<long long>(malloc_usable_size(block));
    return block;
}

void Give(void *block) noexcept
{
    if (block)
        t_liveBytes -= static_cast<long long>(malloc_usable_size(block));
    std::free(block);
}

void *TakeOrThrow(std::size_t size)
{
    if (void *block = Take(size))
        return block;
    throw std::bad_alloc();
}
}  // namespace

void *operator new(std::size_t size)
{
    return TakeOrThrow(size);
}

void *operator new[](std::size_t size)
{
    return TakeOrThrow(size);
}

void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    return Take(size);
}

void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    return Take(size);
}

void operator delete(void *block) noexcept
{
    Give(block);
}

void operator delete[](void *block) noexcept
{
    Give(block);
}

void operator delete(void *block, std::size_t) noexcept
{
    Give(block);
}

void operator delete[](void *block, std::size_t) noexcept
{
    Give(block);
}

void operator delete(void *block, const std::nothrow_t &) noexcept
{
    Give(block);
}

void operator delete[](void *block, const std::nothrow_t &) noexcept
{
    Give(block);
}
