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

    // The framework forgets every held sustain pedal here but leaves each voice
    // believing its pedal is still down; the next note-off of such a voice then
    // trips the framework's own consistency check. Tell the voices as well.
    void allNotesOff (int midiChannel, bool allowTailOff) override;

protected:
    // Picks the voice the framework would pick, by the same rules, but keeps its
    // candidates in a fixed array on the stack: the framework's own version
    // frees and regrows a heap array at every steal, on the audio thread.
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay,
                                              int midiChannel,
                                              int midiNoteNumber) const override;
};

// A 14-bit pitch-wheel position as a bend in semitones, two either way:
// 0 gives -2, 8192 gives 0, 16383 gives 1.999756.
float pitchWheelToSemitones (int wheel) noexcept;
