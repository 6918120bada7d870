#pragma once

// Shared set-ups for tests that play the instrument through the processor.

#include "Parameters.h"
#include "SignalAnalysis.h"
#include "TestHost.h"

#include <utility>
#include <vector>

namespace support
{
inline constexpr const char* typeNames[] = { "Bierbass", "Knurrer", "Blubberer", "Hickser" };

using Settings = std::vector<std::pair<const char*, float>>;

inline void applySettings (TestHost& host, const Settings& settings)
{
    for (const auto& [id, value] : settings)
        host.setParameter (id, value);
}

// No cellar (the reverb passes the dry signal only) and a level low enough that
// the output soft clipper stays practically linear.
inline const Settings dryAndQuiet { { ParamIds::cellar, 0.0f }, { ParamIds::gain, -24.0f } };

// A clean periodic voice: no hoarseness, creak or carbonation noise.
inline const Settings steadyTone { { ParamIds::roughness, 0.0f }, { ParamIds::fizz, 0.0f } };

// A note held in "Halten" with length "endlos", so it lasts as long as the render.
inline const Settings heldEndlessly { { ParamIds::mode, 0.0f }, { ParamIds::length, 8.0f } };

inline Settings operator+ (Settings a, const Settings& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// The largest magnitude over all channels, from start for length samples (to the end by default).
inline float peak (const juce::AudioBuffer<float>& buffer, int start = 0, int length = -1)
{
    if (length < 0)
        length = buffer.getNumSamples() - start;

    float result = 0.0f;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        result = std::max (result, buffer.getMagnitude (c, start, length));

    return result;
}

inline bool allFiniteWithinOne (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto sample = buffer.getSample (c, i);

            if (! std::isfinite (sample) || std::abs (sample) > 1.0f)
                return false;
        }

    return true;
}

// The gain factor that turned the pre-clip signal of `reference` (rendered at
// unity gain) into `scaled`, read back through the soft clipper.
inline float appliedFactor (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& scaled, int channel, int i)
{
    return std::atanh (scaled.getSample (channel, i)) / std::atanh (reference.getSample (channel, i));
}

// Samples where that factor reads back reliably: clear of silence and of the clipper's knee.
inline bool usableForFactor (const juce::AudioBuffer<float>& reference, int channel, int i)
{
    const auto magnitude = std::abs (reference.getSample (channel, i));
    return magnitude > 0.02f && magnitude < 0.9f;
}

inline bool isBitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;

    return true;
}
} // namespace support
