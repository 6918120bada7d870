/*
 * Builds the bar counter's texts: note names, frequency labels and burp words. Each burp word is a
 * fixed frame around a vowel letter that is repeated more often for lower notes.
 */
#include "BarCounterText.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>

namespace
{
// Indexed like the vowel parameter: U, O, Ö, A, Ä.
constexpr std::array<const char*, 5> vowelLetters { "u", "o", "\xc3\xb6", "a", "\xc3\xa4" };

// Notes below 48 repeat the vowel 4 times, notes 48..71 repeat it 3 times, and higher notes twice.
int vowelRepeatsFor (int note) noexcept
{
    if (note < 48)
        return 4;

    return note < 72 ? 3 : 2;
}
} // namespace

juce::String noteName (int note)
{
    return juce::MidiMessage::getMidiNoteName (note, true, true, 4);
}

juce::String frequencyText (int note)
{
    // Equal temperament around note 69 = 440 Hz. Note 33 gives 55 Hz, shown as "55.0 Hz"; note 60
    // gives about 261.6 Hz, shown as "262 Hz".
    const auto hertz = std::pow (2.0f, ((float) note - 69.0f) / 12.0f) * 440.0f;

    if (hertz < 100.0f)
        return juce::String (hertz, 1) + " Hz";

    return juce::String (juce::roundToInt (hertz)) + " Hz";
}

juce::String makeBurpWord (int type, int vowelIndex, int note)
{
    const auto v = juce::String::fromUTF8 (vowelLetters[(size_t) juce::jlimit (0, 4, vowelIndex)]);
    const auto count = vowelRepeatsFor (note);
    const auto vv = juce::String::repeatedString (v, count);

    switch (type)
    {
        case 1:  return "Grr" + vv + "rgh!";
        // One repeat fewer than the other types, which still leaves at least one vowel.
        case 2:  return "Gluck" + juce::String::repeatedString (v, count - 1) + "rps!";
        case 3:  return "H" + v + "ck-h" + v + "ck!";
        default: return "R" + vv + "lps!";
    }
}
