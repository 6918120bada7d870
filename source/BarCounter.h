#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>

// The animated bar counter: seven drinks, one per octave of the notes 24 to
// 107, that wake up while a key of their octave is held and burp the current
// burp type's word. A pure display: it takes no clicks and writes nothing.
class BarCounter : public juce::Component,
                   public juce::Timer
{
public:
    BarCounter (juce::MidiKeyboardState& keyboardState,
                const std::atomic<float>* typeValue,
                const std::atomic<float>* vowelValue);

    void paint (juce::Graphics&) override;

private:
    static constexpr int numColumns = 7;

    void timerCallback() override;
    void updateLevels (float smoothing);
    void drawDrink (juce::Graphics& g, juce::Point<float> base, float scale, int index, float level);

    juce::MidiKeyboardState& keyboardState;
    const std::atomic<float>* typeValue;
    const std::atomic<float>* vowelValue;

    std::array<float, numColumns> levels {};               // smoothed activity per column, 0..1
    std::array<int, numColumns> notes { -1, -1, -1, -1, -1, -1, -1 }; // last note held per column
    float phase = 0.0f;                                    // animation clock, only ever grows
    bool wasActive = true;                                 // so that the first tick paints

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BarCounter)
};
