#include "BarCounter.h"

BarCounter::BarCounter (juce::MidiKeyboardState& state, const std::atomic<float>* type, const std::atomic<float>* vowel)
    : keyboardState (state), typeValue (type), vowelValue (vowel)
{
    setInterceptsMouseClicks (false, false);
}

void BarCounter::paint (juce::Graphics&) {}

void BarCounter::timerCallback() {}
