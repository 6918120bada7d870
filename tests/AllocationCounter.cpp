#include "AllocationCounter.h"

#include <cerrno>
#include <cstddef>

// A sanitizer with its own allocator (ASan, TSan, MSan) must keep malloc and
// free: replacing them would crash its start-up or leave heap memory
// unchecked. There the counts come from the sanitizer's allocation hooks.
#if defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define GORVANDA_COUNT_THROUGH_SANITIZER 1
 #endif
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #undef GORVANDA_COUNT_THROUGH_SANITIZER
 #define GORVANDA_COUNT_THROUGH_SANITIZER 1
#endif

#if GORVANDA_COUNT_THROUGH_SANITIZER
 #include <sanitizer/allocator_interface.h>
#endif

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

void countFree (const volatile void* memory) noexcept
{
    if (counting && memory != nullptr)
        ++freeCount;
}

#if GORVANDA_COUNT_THROUGH_SANITIZER
void afterAllocation (const volatile void*, std::size_t) { countAllocation(); }
void beforeFree (const volatile void* memory) { countFree (memory); }

// Installed once, before the first counter: counting then costs each heap
// call one thread-local check, like the replacement below.
const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks (afterAllocation, beforeFree) != 0;
#endif
} // namespace

ScopedHeapCounter::ScopedHeapCounter()
    : allocationsAtStart (allocationCount), freesAtStart (freeCount), wasCounting (counting)
{
   #if GORVANDA_COUNT_THROUGH_SANITIZER
    // Without the hooks nothing would ever be counted and every test would pass.
    if (! hooksInstalled)
        __builtin_trap();
   #endif

    counting = true;
}

ScopedHeapCounter::~ScopedHeapCounter() { counting = wasCounting; }

long ScopedHeapCounter::allocations() const { return allocationCount - allocationsAtStart; }
long ScopedHeapCounter::frees() const { return freeCount - freesAtStart; }

#if ! GORVANDA_COUNT_THROUGH_SANITIZER

// glibc's own entry points, which the definitions below forward to.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);
}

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

#endif
