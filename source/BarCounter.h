#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The animated bar counter: seven drinks, one per octave of the notes 24 to
// 107, that wake up while a key of their octave is held.
class BarCounter : public juce::Component,
                   private juce::Timer
{
public:
    BarCounter (juce::MidiKeyboardState& keyboardState,
                const std::atomic<float>* typeValue,
                const std::atomic<float>* vowelValue);

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;

    juce::MidiKeyboardState& keyboardState;
    const std::atomic<float>* typeValue;
    const std::atomic<float>* vowelValue;
};
