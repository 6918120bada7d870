#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "BurpEngine.h"

// The instrument's synthesiser: 32 burp voices sharing one sound.
class BurpSynthesiser : public juce::Synthesiser
{
public:
    static constexpr int numVoices = 32;

    // Adds the voices (each reading the given snapshot) and the sound, and turns
    // note stealing on. Called once, from the processor's constructor.
    void addBurpVoices (const BurpParams& params);
};
