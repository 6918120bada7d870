#pragma once

// Counts heap calls (allocations and frees) made on the current thread while
// an instance lives. The test program routes malloc and free through a counter
// (under a sanitizer: through the sanitizer's allocation hooks) to make this
// work, which also catches memory taken by operator new and by the framework's
// own containers.
class ScopedHeapCounter
{
public:
    ScopedHeapCounter();
    ~ScopedHeapCounter();

    long allocations() const;
    long frees() const;

    ScopedHeapCounter (const ScopedHeapCounter&) = delete;
    ScopedHeapCounter& operator= (const ScopedHeapCounter&) = delete;

private:
    long allocationsAtStart, freesAtStart;
    bool wasCounting;
};
