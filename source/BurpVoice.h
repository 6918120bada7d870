#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <bitset>

#include "BurpEngine.h"

// The instrument's synthesiser: 32 burp voices sharing one sound.
class BurpSynthesiser : public juce::Synthesiser
{
public:
    static constexpr int numVoices = 32;

    // Adds the voices (each reading the given snapshot) and the sound, and turns
    // note stealing on. Called once, from the processor's constructor.
    void addBurpVoices (const BurpParams& params);

    // An all-notes-off lifts the sustain pedal of its own channel only (of
    // every channel for channel 0). The framework forgets every channel's
    // pedal and tells no voice; here the voices of the channel let go of
    // theirs, and the other channels' pedals stay down for voices and
    // synthesiser alike, so a note held by another channel's pedal rings on.
    void allNotesOff (int midiChannel, bool allowTailOff) override;

    void handleSustainPedal (int midiChannel, bool isDown) override;

protected:
    // Picks the voice the framework would pick, by the same rules, but keeps its
    // candidates in a fixed array on the stack: the framework's own version
    // frees and regrows a heap array at every steal, on the audio thread.
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay,
                                              int midiChannel,
                                              int midiNoteNumber) const override;

private:
    std::bitset<17> sustainPedalsDown; // by MIDI channel, 1 to 16
};

// A 14-bit pitch-wheel position as a bend in semitones, two either way:
// 0 gives -2, 8192 gives 0, 16383 gives 1.999756.
float pitchWheelToSemitones (int wheel) noexcept;
