// A host makes, saves, restores and destroys instances on threads of its own,
// while the plug-in serves the framework's timers on its own message thread
// for every instance alive. Under ThreadSanitizer any unguarded access between
// those threads stops the test; in every build each save must list every
// parameter with its value.

#include "HostBoundarySupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using namespace HostBoundarySupport;
using RawVst3::Teardown;

constexpr int rounds = 40;

::testing::AssertionResult listsEveryParameterWithItsValue (const Bytes& chunk)
{
    const auto saved = RawVst3::savedParametersOf (chunk);

    if (! saved)
        return ::testing::AssertionFailure() << "the instrument's state does not read back";

    if (saved->size() != std::size (instrumentTitles))
        return ::testing::AssertionFailure() << saved->size() << " parameters saved";

    for (const auto& parameter : *saved)
        if (! parameter.value)
            return ::testing::AssertionFailure() << "parameter \"" << parameter.id << "\" is saved without its value";

    return ::testing::AssertionSuccess();
}

// One instance's whole life on the calling thread: made, saved at once,
// moved, saved, restored into a second instance, both destroyed.
void liveAndDie (Teardown teardown)
{
    Plugin made (GORVANDA_VST3_BINARY);
    made.setTeardown (teardown);
    EXPECT_TRUE (listsEveryParameterWithItsValue (made.getState())) << "first save";

    if (const auto gain = made.findParameter (gainTitle))
        made.setParamNormalized (*gain, 0.25);

    const auto saved = made.getState();
    EXPECT_TRUE (listsEveryParameterWithItsValue (saved)) << "save after a change";

    Plugin restored (GORVANDA_VST3_BINARY);
    restored.setTeardown (teardown);
    EXPECT_EQ (restored.setState (saved), Steinberg::kResultOk);
    EXPECT_EQ (restored.getState(), saved);
}
} // namespace

TEST (Vst3HostThreads, InstancesComeAndGoOnAHostThreadBesideALivingOne)
{
    const Deadline deadline ("the test", wholeTestLimit);
    Plugin living (GORVANDA_VST3_BINARY);
    const auto livingGain = living.findParameter (gainTitle);
    ASSERT_TRUE (livingGain.has_value());

    std::atomic<bool> done { false };

    std::thread host ([&done]
    {
        for (int round = 0; round < rounds; ++round)
            liveAndDie (round % 2 == 0 ? Teardown::controllerFirst : Teardown::componentFirst);

        done = true;
    });

    // Meanwhile the living instance keeps changing, so that its own timer
    // has work on the message thread too, and is saved now and then.
    for (int change = 0; ! done; ++change)
    {
        living.setParamNormalized (*livingGain, (change % 100) / 100.0);

        if (change % 64 == 0)
        {
            EXPECT_TRUE (listsEveryParameterWithItsValue (living.getState()));
        }

        std::this_thread::yield();
    }

    host.join();
}
