#pragma once

// What the fuzz programs over the instrument's own processor share: the
// framework started once per process, framework assertions turned into
// crashes, and the checks on the instrument's parameters.

#include "FuzzInput.h"
#include "Parameters.h"
#include "PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cmath>
#include <cstdlib>

inline const std::array<const char*, 12> allParameterIds {
    ParamIds::type,    ParamIds::mode,    ParamIds::pressure, ParamIds::length,
    ParamIds::roughness, ParamIds::fizz,  ParamIds::vowel,    ParamIds::opening,
    ParamIds::throat,  ParamIds::release, ParamIds::cellar,   ParamIds::gain,
};

// A framework assertion is a fault like any other, except where a fuzz program
// breaks the framework's own rules on purpose (a host sending a parameter
// value outside 0..1) and says so with a ScopedExpectedAssertions.
class FuzzAssertionGuard final : public juce::Logger
{
public:
    void logMessage (const juce::String& message) override
    {
        if (message.startsWith ("JUCE Assertion failure") && expected == 0 && ! processIsEnding)
            failFuzzCheck (message.toRawUTF8(), __FILE__, __LINE__);
    }

    static inline int expected = 0;

    // Set once libFuzzer ends the process. The framework is never shut down
    // (see startFrameworkForFuzzing), and its statics say so as they go.
    static inline bool processIsEnding = false;
};

struct ScopedExpectedAssertions
{
    ScopedExpectedAssertions() { ++FuzzAssertionGuard::expected; }
    ~ScopedExpectedAssertions() { --FuzzAssertionGuard::expected; }
};

// Call from LLVMFuzzerInitialize. Neither the framework nor the guard is ever
// shut down: libFuzzer ends the process with exit(), when the framework's own
// statics may already be gone, so a shutdown then would touch freed memory.
inline void startFrameworkForFuzzing()
{
    static auto* const guard = new FuzzAssertionGuard();
    juce::Logger::setCurrentLogger (guard);
    juce::initialiseJuce_GUI();
    std::atexit ([] { FuzzAssertionGuard::processIsEnding = true; });
}

inline juce::RangedAudioParameter& parameterFor (GorvandaProcessor& processor, const char* id)
{
    auto* parameter = processor.apvts.getParameter (id);
    FUZZ_CHECK (parameter != nullptr);
    return *parameter;
}

inline bool rawValueIsFiniteAndInRange (GorvandaProcessor& processor, const char* id)
{
    const auto& range = parameterFor (processor, id).getNormalisableRange();
    const float raw = processor.apvts.getRawParameterValue (id)->load();
    return std::isfinite (raw) && raw >= range.start && raw <= range.end;
}

inline void checkEveryRawValueIsFiniteAndInRange (GorvandaProcessor& processor)
{
    for (const auto* id : allParameterIds)
        if (! rawValueIsFiniteAndInRange (processor, id))
            failFuzzCheck ((juce::String ("raw value of ") + id + " is "
                            + juce::String (processor.apvts.getRawParameterValue (id)->load())).toRawUTF8(),
                           __FILE__, __LINE__);
}
