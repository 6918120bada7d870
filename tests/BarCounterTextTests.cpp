// The texts the bar counter paints: note names, frequencies and burp words.

#include "BarCounterText.h"

#include <gtest/gtest.h>

TEST (BarCounterText, NamesNotesWithSharpsAndMiddleCAsC4)
{
    struct Case
    {
        int note;
        const char* name;
    };

    // The octave is note / 12 - 1, so 60 gives C4, 0 gives C-1 and 127 = 10 * 12 + 7 gives G9.
    // Notes outside 0..127 give an empty string.
    for (const auto& c : { Case { 24, "C1" }, Case { 35, "B1" }, Case { 36, "C2" }, Case { 40, "E2" },
                           Case { 43, "G2" }, Case { 60, "C4" }, Case { 61, "C#4" }, Case { 96, "C7" },
                           Case { 107, "B7" }, Case { 0, "C-1" }, Case { 127, "G9" }, Case { -1, "" },
                           Case { 128, "" } })
        EXPECT_EQ (noteName (c.note), juce::String (c.name)) << "note " << c.note;
}

TEST (BarCounterText, GivesFrequenciesWithOneDecimalBelowAHundredHertz)
{
    struct Case
    {
        int note;
        const char* text;
    };

    // The cases follow 440 Hz at note 69 with twelve equal steps per octave. Note 43 is 97.999 Hz,
    // shown as "98.0 Hz"; note 44 is 103.83 Hz and crosses 100, so it is rounded to "104 Hz".
    for (const auto& c : { Case { 24, "32.7 Hz" }, Case { 35, "61.7 Hz" }, Case { 36, "65.4 Hz" },
                           Case { 43, "98.0 Hz" }, Case { 44, "104 Hz" }, Case { 47, "123 Hz" },
                           Case { 60, "262 Hz" }, Case { 69, "440 Hz" }, Case { 81, "880 Hz" },
                           Case { 107, "3951 Hz" } })
        EXPECT_EQ (frequencyText (c.note), juce::String (c.text)) << "note " << c.note;
}

TEST (BarCounterText, BuildsTheBurpWordFromTypeVowelAndNote)
{
    struct Case
    {
        int type;
        int vowelIndex;
        int note;
        const char* word; // UTF-8
    };

    // In these cases, vowel index 0 is u, 1 is o, 2 is ö, 3 is a and 4 is ä. Type 2 draws one
    // vowel fewer than types 0 and 1 at the same note: 3, 2 or 1.
    const Case cases[] = {
        // The vowel is drawn out 4, 3 or 2 times, switching at 48 and 72.
        { 0, 0, 24, "Ruuuulps!" },
        { 0, 0, 47, "Ruuuulps!" },
        { 0, 0, 48, "Ruuulps!" },
        { 0, 0, 71, "Ruuulps!" },
        { 0, 0, 72, "Ruulps!" },
        { 0, 0, 107, "Ruulps!" },
        { 1, 3, 40, "Grraaaargh!" },
        { 1, 3, 60, "Grraaargh!" },
        { 1, 3, 72, "Grraargh!" },
        { 2, 1, 40, "Gluckooorps!" },
        { 2, 1, 50, "Gluckoorps!" },
        { 2, 1, 72, "Gluckorps!" },
        // The hiccup has one vowel whatever the note.
        { 3, 2, 24, "H\xc3\xb6" "ck-h\xc3\xb6" "ck!" },
        { 3, 2, 107, "H\xc3\xb6" "ck-h\xc3\xb6" "ck!" },
        { 0, 4, 60, "R\xc3\xa4\xc3\xa4\xc3\xa4lps!" },
        // Any type but 1, 2 and 3 belches like type 0.
        { 4, 0, 40, "Ruuuulps!" },
        { -1, 0, 40, "Ruuuulps!" },
        // Vowel indices are clamped to U..Ä.
        { 0, -3, 40, "Ruuuulps!" },
        { 0, 9, 40, "R\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4lps!" },
        { 3, 5, 60, "H\xc3\xa4" "ck-h\xc3\xa4" "ck!" },
    };

    // The expected words hold UTF-8 umlaut bytes, so they are built with fromUTF8 rather than as
    // plain char text.
    for (const auto& c : cases)
        EXPECT_EQ (makeBurpWord (c.type, c.vowelIndex, c.note), juce::String::fromUTF8 (c.word))
            << "type " << c.type << ", vowel " << c.vowelIndex << ", note " << c.note;
}
