#include "AllocationCounter.h"

#include <cerrno>
#include <cstddef>

// glibc's own entry points, which the definitions below forward to.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);
}

namespace
{
thread_local bool counting = false;
thread_local long allocationCount = 0;
thread_local long freeCount = 0;

void countAllocation() noexcept
{
    if (counting)
        ++allocationCount;
}

void countFree (void* memory) noexcept
{
    if (counting && memory != nullptr)
        ++freeCount;
}
} // namespace

ScopedHeapCounter::ScopedHeapCounter()
    : allocationsAtStart (allocationCount), freesAtStart (freeCount), wasCounting (counting)
{
    counting = true;
}

ScopedHeapCounter::~ScopedHeapCounter() { counting = wasCounting; }

long ScopedHeapCounter::allocations() const { return allocationCount - allocationsAtStart; }
long ScopedHeapCounter::frees() const { return freeCount - freesAtStart; }

extern "C"
{
void* malloc (std::size_t size)
{
    countAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    countAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* memory, std::size_t size)
{
    countAllocation();
    return __libc_realloc (memory, size);
}

void free (void* memory)
{
    countFree (memory);
    __libc_free (memory);
}

void* memalign (std::size_t alignment, std::size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    countAllocation();

    if (auto* memory = __libc_memalign (alignment, size))
    {
        *result = memory;
        return 0;
    }

    return ENOMEM;
}
}
