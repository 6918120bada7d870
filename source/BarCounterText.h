#pragma once

#include <juce_core/juce_core.h>

// The note's name with sharps and octave number, middle C (60) reading C4;
// empty outside 0..127.
juce::String noteName (int note);

// The note's equal-tempered frequency with its unit: one decimal below 100 Hz,
// whole hertz from there up.
juce::String frequencyText (int note);

// The word a drink burps for the burp type (0..3), the vowel index (0..4) and
// the note: the lower the note, the longer the vowel is drawn out.
juce::String makeBurpWord (int type, int vowelIndex, int note);
