#pragma once

// What the fuzz programs share: the framework started once per process,
// framework assertions turned into crashes, a reader that turns the fuzzer's
// bytes into choices, and the checks on the instrument's parameters.

#include "Parameters.h"
#include "PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Stops the fuzzer with the failed property; libFuzzer saves the input.
[[noreturn]] inline void failFuzzCheck (const char* what, const char* file, int line)
{
    std::fprintf (stderr, "%s:%d: fuzz check failed: %s\n", file, line, what);
    std::fflush (stderr);
    __builtin_trap();
}

#define FUZZ_CHECK(condition) \
    do { if (! (condition)) failFuzzCheck (#condition, __FILE__, __LINE__); } while (false)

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

// Hands out the fuzzer's bytes as small numbers; zeros once they run out.
class FuzzBytes
{
public:
    FuzzBytes (const std::uint8_t* d, std::size_t s) : data (d), size (s) {}

    bool isEmpty() const { return position >= size; }
    std::size_t remaining() const { return size - position; }

    std::uint8_t nextByte() { return isEmpty() ? 0 : data[position++]; }

    std::uint16_t nextUint16()
    {
        const auto low = nextByte();
        return (std::uint16_t) (low | (nextByte() << 8));
    }

    std::uint32_t nextUint32()
    {
        const std::uint32_t low = nextUint16();
        return low | ((std::uint32_t) nextUint16() << 16);
    }

    // Any bit pattern: NaN, infinities, subnormals and huge values included.
    float nextFloatBits()
    {
        const auto bits = nextUint32();
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

    const std::uint8_t* rest() const { return data + position; }

private:
    const std::uint8_t* data;
    std::size_t size, position = 0;
};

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
