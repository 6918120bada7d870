// Feeds any bytes to the state reader, as a host restoring a damaged or
// hostile session would. Whatever it is given, the reader must return, leave
// every parameter finite and inside its range, and leave a state that saves
// and restores to the same bytes.

#include "FuzzSupport.h"

namespace
{
juce::MemoryBlock savedState (GorvandaProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    startFrameworkForFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return -1;

    GorvandaProcessor restored;
    restored.setStateInformation (data, (int) size);
    checkEveryRawValueIsFiniteAndInRange (restored);

    const auto saved = savedState (restored);

    GorvandaProcessor reloaded;
    reloaded.setStateInformation (saved.getData(), (int) saved.getSize());
    checkEveryRawValueIsFiniteAndInRange (reloaded);

    FUZZ_CHECK (savedState (reloaded) == saved);
    return 0;
}
