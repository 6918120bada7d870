// The heap counter itself: the allocation-free tests prove nothing unless it
// sees every heap call, in a plain build and under a sanitizer alike.

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

namespace
{
// Keeps the compiler from removing an allocation that nothing reads.
void* volatile escaped = nullptr;
// The int counterpart of escaped, for work whose only result lives on the stack; writing it keeps
// the array store from being optimised away.
volatile int escapedValue = 0;

struct HeapCalls
{
    long allocations, frees;
};

// The counter is built before the work runs and read before it is destroyed, so the numbers cover
// the work alone. The lambda is taken by reference, so passing it in makes no heap call.
template <typename Work>
HeapCalls heapCallsOf (Work&& work)
{
    ScopedHeapCounter counter;
    work();
    return { counter.allocations(), counter.frees() };
}
} // namespace

TEST (AllocationCounter, CountsOperatorNewAndDelete)
{
    const auto calls = heapCallsOf ([]
    {
        auto* value = new int (7);
        escaped = value;
        delete value;
    });

    EXPECT_EQ (calls.allocations, 1);
    EXPECT_EQ (calls.frees, 1);
}

TEST (AllocationCounter, CountsMallocAndFree)
{
    const auto calls = heapCallsOf ([]
    {
        auto* memory = std::malloc (64);
        escaped = memory;
        std::free (memory);
    });

    EXPECT_EQ (calls.allocations, 1);
    EXPECT_EQ (calls.frees, 1);
}

TEST (AllocationCounter, CountsAGrowingContainer)
{
    const auto calls = heapCallsOf ([]
    {
        std::vector<int> values;

        for (int i = 0; i < 100; ++i)
            values.push_back (i);

        escaped = values.data();
    });

    // Growing to 100 ints makes the vector reallocate more than once. Every buffer is freed when
    // values leaves scope inside the lambda, which is still counted, so frees must equal
    // allocations.
    EXPECT_GE (calls.allocations, 2);
    EXPECT_EQ (calls.frees, calls.allocations);
}

TEST (AllocationCounter, CountsNothingWhenNothingIsAllocated)
{
    const auto calls = heapCallsOf ([]
    {
        std::array<int, 16> onTheStack {};
        onTheStack[3] = 3;
        escapedValue = onTheStack[3];
    });

    EXPECT_EQ (calls.allocations, 0);
    EXPECT_EQ (calls.frees, 0);
}

TEST (AllocationCounter, CountsOutsideAnInnerCounterToo)
{
    ScopedHeapCounter outer;

    {
        ScopedHeapCounter inner;
        // The inner counter starts from the same totals as the outer one. On destruction it
        // restores counting to the outer state, which is still on.
        escaped = new int (1);
        EXPECT_EQ (inner.allocations(), 1);
    }

    // Freed after the inner counter is gone: the outer counter still sees it because the inner
    // destructor left counting on.
    delete static_cast<int*> (escaped);

    EXPECT_EQ (outer.allocations(), 1);
    EXPECT_EQ (outer.frees(), 1);
}
