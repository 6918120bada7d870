// The parameter state as a plug-in builds it: on a host's thread, while the
// framework's timers run on the message thread. The host thread is held
// inside the construction, right while a parameter is being added, until the
// message thread has run every timer that was due by then.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
constexpr float defaultValue = 0.25f;

// Longer than any interval the parameter state's own timer runs at (at most
// 500 ms): when a probe started now fires, that timer has had its turn.
constexpr int probeIntervalMs = 600;

class ProbeTimer final : public juce::Timer
{
public:
    void timerCallback() override
    {
        stopTimer();
        fired.signal();
    }

    juce::WaitableEvent fired;
};

// The framework reads a parameter's default while the parameter state adds
// it, after the parameters before it are in its table: the one moment to
// hold the building thread at.
class ParameterThatHolds final : public juce::AudioParameterFloat
{
public:
    ParameterThatHolds (const char* id, std::function<void()> holdWhileAdded)
        : AudioParameterFloat (juce::ParameterID { id, 1 }, id, 0.0f, 1.0f, defaultValue),
          hold (std::move (holdWhileAdded))
    {
    }

    float getDefaultValue() const override
    {
        if (auto holdOnce = std::exchange (hold, nullptr))
            holdOnce();

        return convertTo0to1 (defaultValue);
    }

private:
    mutable std::function<void()> hold;
};

// Just enough of a processor to own a parameter state.
class ProcessorWithState final : public juce::AudioProcessor
{
public:
    explicit ProcessorWithState (std::function<void()> holdWhileAdding)
        : state (*this, nullptr, "STATE", layout (std::move (holdWhileAdding)))
    {
    }

    const juce::String getName() const override { return "state"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState state;

private:
    static std::unique_ptr<juce::AudioParameterFloat> plainParameter (const char* id)
    {
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, id, 0.0f, 1.0f, defaultValue);
    }

    static juce::AudioProcessorValueTreeState::ParameterLayout layout (std::function<void()> holdWhileAdding)
    {
        juce::AudioProcessorValueTreeState::ParameterLayout parameters;
        parameters.add (plainParameter ("a"), plainParameter ("b"),
                        std::make_unique<ParameterThatHolds> ("c", std::move (holdWhileAdding)),
                        plainParameter ("d"));
        return parameters;
    }
};

// Serves the message queue here until the condition holds.
void runMessageThreadUntil (const std::atomic<bool>& condition)
{
    while (! condition)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
}
} // namespace

TEST (ParameterStateOnAHostThread, TimersDueWhileItIsBuiltLeaveEveryParameterSavedWithItsValue)
{
    ProbeTimer probe;
    std::unique_ptr<ProcessorWithState> processor;
    std::atomic<bool> built { false };

    std::thread host ([&]
    {
        processor = std::make_unique<ProcessorWithState> ([&]
        {
            probe.startTimer (probeIntervalMs);
            probe.fired.wait();
        });

        built = true;
    });

    runMessageThreadUntil (built);
    host.join();

    const auto saved = processor->state.copyState();
    EXPECT_EQ (saved.getNumChildren(), 4);

    for (const auto& child : saved)
        EXPECT_TRUE (child.hasProperty ("value")) << "parameter \"" << child["id"].toString() << "\" is saved without its value";
}
