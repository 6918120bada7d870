// The twelve parameters as a host sees them: identity, ranges, value texts and
// the texts a user may type.

#include "Parameters.h"
#include "TestHost.h"

#include <gtest/gtest.h>

namespace
{
// Reads the bytes explicitly as UTF-8, so expected names and texts with umlauts or ß compare equal
// to the strings the parameters return.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// Looks the id up in the processor's parameter state and reports a failure naming the id when the
// state has none.
juce::RangedAudioParameter& parameter (GorvandaProcessor& processor, const char* id)
{
    auto* result = processor.apvts.getParameter (id);
    EXPECT_NE (result, nullptr) << id;
    return *result;
}

// The text the host shows for a plain value.
juce::String textFor (GorvandaProcessor& processor, const char* id, float plainValue, int maximumLength = 1024)
{
    // The plain value goes through the parameter's own range to the 0..1 value a host passes, so
    // getText formats exactly what a host would ask about; the default length of 1024 is far
    // longer than any text here.
    auto& p = parameter (processor, id);
    return p.getText (p.convertTo0to1 (plainValue), maximumLength);
}

// One row per parameter: its id, shown name, whether it is a choice, and the plain range start,
// end, step and default, all in the parameter's own unit.
struct Expected
{
    const char* id;
    juce::String name;
    bool isChoice;
    float start, end, interval, defaultValue;
};
} // namespace

// Rows are compared by position, so their order must be the order getParameters() hands to the
// host. A choice's range runs from 0 to its count less one with step 1: "type" has four choices,
// so 0 to 3.
TEST (Parameters, AreTheTwelveInHostOrderWithNamesRangesAndDefaults)
{
    GorvandaProcessor processor;

    const Expected expected[] = {
        { "type", "Typ", true, 0.0f, 3.0f, 1.0f, 0.0f },
        { "mode", "Spiel", true, 0.0f, 1.0f, 1.0f, 0.0f },
        { "pressure", "Druck", false, 0.0f, 1.0f, 0.001f, 0.6f },
        { "length", utf8 ("L\xc3\xa4nge"), false, 0.2f, 8.0f, 0.01f, 2.5f },
        { "roughness", "Rauheit", false, 0.0f, 1.0f, 0.001f, 0.35f },
        { "fizz", utf8 ("Kohlens\xc3\xa4ure"), false, 0.0f, 1.0f, 0.001f, 0.3f },
        { "vowel", "Vokal", false, 0.0f, 1.0f, 0.001f, 0.5f },
        { "opening", utf8 ("Aufrei\xc3\x9f" "en"), false, 0.0f, 1.0f, 0.001f, 0.4f },
        { "throat", "Kehle", false, -1.0f, 1.0f, 0.001f, 0.0f },
        { "release", "Ausklang", false, 0.01f, 2.0f, 0.001f, 0.2f },
        { "cellar", "Keller", false, 0.0f, 1.0f, 0.001f, 0.2f },
        { "gain", utf8 ("Lautst\xc3\xa4rke"), false, -24.0f, 6.0f, 0.1f, 0.0f },
    };

    const auto& all = processor.getParameters();
    // ASSERT rather than EXPECT: the loop indexes all[i] twelve times and must stop if the count
    // differs.
    ASSERT_EQ (all.size(), 12);

    for (int i = 0; i < 12; ++i)
    {
        const auto& e = expected[i];
        // Both float and choice parameters derive from RangedAudioParameter, so the cast succeeds
        // for each of the twelve.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
        ASSERT_NE (p, nullptr);
        // Adds the id to every failure reported in this iteration.
        SCOPED_TRACE (e.id);

        EXPECT_EQ (p->paramID, e.id);
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_TRUE (p->getLabel().isEmpty());
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        // Together with the next line, each parameter must be exactly one of choice or float.
        EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr, e.isChoice);
        EXPECT_EQ (dynamic_cast<juce::AudioParameterFloat*> (p) != nullptr, ! e.isChoice);

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, e.start);
        EXPECT_FLOAT_EQ (range.end, e.end);
        EXPECT_FLOAT_EQ (range.interval, e.interval);
        EXPECT_FALSE (range.symmetricSkew);
        // getDefaultValue is normalised, so it is mapped back through the range. For example,
        // length's default of 2.5 comes back as 2.5 seconds.
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (p->getDefaultValue()), e.defaultValue);
        // The raw value the audio thread reads must also start at the default, not at 0.
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (e.id)->load(), e.defaultValue);
    }
}

// With skew s, convertFrom0to1(0.5) is start + (end - start) * 0.5^(1/s).
TEST (Parameters, LengthAndReleaseCentreTheirKnobsOnTwoSecondsAndAQuarter)
{
    GorvandaProcessor processor;

    const auto& length = parameter (processor, ParamIds::length).getNormalisableRange();
    // Length: 0.2 + 7.8 * 0.5^(1/0.47271) = 0.2 + 7.8 * 0.23077 = 2.0 seconds.
    EXPECT_NEAR (length.skew, 0.47271f, 1.0e-5f);
    EXPECT_NEAR (length.convertFrom0to1 (0.5f), 2.0f, 1.0e-5f);

    const auto& release = parameter (processor, ParamIds::release).getNormalisableRange();
    // Release: 0.01 + 1.99 * 0.5^(1/0.32769) = 0.01 + 1.99 * 0.12058 = 0.25 seconds.
    EXPECT_NEAR (release.skew, 0.32769f, 1.0e-5f);
    EXPECT_NEAR (release.convertFrom0to1 (0.5f), 0.25f, 1.0e-5f);

    // The other eight float parameters map their knobs linearly.
    for (auto* id : { "pressure", "roughness", "fizz", "vowel", "opening", "throat", "cellar", "gain" })
        EXPECT_FLOAT_EQ (parameter (processor, id).getNormalisableRange().skew, 1.0f) << id;
}

TEST (Parameters, ShowTheirValuesInGermanTexts)
{
    GorvandaProcessor processor;

    struct Case
    {
        const char* id;
        float value;
        juce::String text;
    };

    // Percentages are whole numbers. Length shows whole milliseconds below one second, even at
    // 0.99999994, and one decimal of seconds above. Length reads "endlos" from 7.99 up, while 7.98
    // still reads "8.0 s". Vowel picks one of five letters at quarter steps: 0.124 * 4 = 0.496
    // gives U, 0.125 * 4 = 0.5 gives O. Throat switches texts near ±0.33.
    const Case cases[] = {
        { "pressure", 0.0f, "0 %" },
        { "pressure", 0.6f, "60 %" },
        { "pressure", 1.0f, "100 %" },
        { "fizz", 0.025f, "2 %" },   // 2.5 goes to the even neighbour
        { "cellar", 0.035f, "4 %" }, // 3.5 likewise
        { "length", 0.2f, "200 ms" },
        { "length", 0.99f, "990 ms" },
        { "length", 0.99999994f, "1000 ms" },
        { "length", 1.01f, "1.0 s" },
        { "length", 2.5f, "2.5 s" },
        { "length", 7.98f, "8.0 s" },
        { "length", 7.99f, "endlos" },
        { "length", 8.0f, "endlos" },
        { "release", 0.01f, "10 ms" },
        { "release", 0.2f, "200 ms" },
        { "release", 0.999f, "999 ms" },
        { "release", 1.0f, "1.00 s" },
        { "release", 2.0f, "2.00 s" },
        { "vowel", 0.0f, "U" },
        { "vowel", 0.124f, "U" },
        { "vowel", 0.125f, "O" },
        { "vowel", 0.5f, utf8 ("\xc3\x96") },
        { "vowel", 0.625f, "A" }, // 2.5 goes away from zero
        { "vowel", 0.875f, utf8 ("\xc3\x84") },
        { "vowel", 1.0f, utf8 ("\xc3\x84") },
        { "throat", -1.0f, "Eng" },
        { "throat", -0.331f, "Eng" },
        { "throat", -0.329f, "Normal" },
        { "throat", 0.0f, "Normal" },
        { "throat", 0.329f, "Normal" },
        { "throat", 0.331f, "Weit" },
        { "throat", 1.0f, "Weit" },
        { "gain", -24.0f, "-24.0 dB" },
        { "gain", -3.5f, "-3.5 dB" },
        { "gain", 0.0f, "0.0 dB" },
        { "gain", 6.0f, "6.0 dB" },
        { "type", 0.0f, "Bierbass" },
        { "type", 1.0f, "Knurrer" },
        { "type", 2.0f, "Blubberer" },
        { "type", 3.0f, "Hickser" },
        { "mode", 0.0f, "Halten" },
        { "mode", 1.0f, "Einmalig" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (textFor (processor, c.id, c.value), c.text) << c.id << " " << c.value;
}

// Lengths of 1 and 2 would cut every text here; the full texts must still come back.
TEST (Parameters, ValueTextsIgnoreTheHostsLengthLimit)
{
    GorvandaProcessor processor;

    EXPECT_EQ (textFor (processor, ParamIds::length, 8.0f, 1), "endlos");
    EXPECT_EQ (textFor (processor, ParamIds::release, 1.0f, 1), "1.00 s");
    EXPECT_EQ (textFor (processor, ParamIds::gain, -24.0f, 2), "-24.0 dB");
}

// The list position of each name is the choice's plain value, matching the "type" and "mode" rows
// of the display test.
TEST (Parameters, ChoicesListTheirNamesInOrder)
{
    GorvandaProcessor processor;

    EXPECT_EQ (parameter (processor, ParamIds::type).getAllValueStrings(),
               juce::StringArray ({ "Bierbass", "Knurrer", "Blubberer", "Hickser" }));
    EXPECT_EQ (parameter (processor, ParamIds::mode).getAllValueStrings(), juce::StringArray ({ "Halten", "Einmalig" }));
}

// What a user types into a value box or a host's text field, and the value
// text the parameter then shows. Text that is no value leaves it unchanged.
TEST (Parameters, UnderstandTheTextsTheyShow)
{
    // Each case sets a start value, types a text, then checks the text shown afterwards.
    struct Case
    {
        const char* id;
        float before;
        juce::String typed;
        juce::String shownAfter;
    };

    // Where the typed text is no value, shownAfter is the text of the start value.
    const Case cases[] = {
        { "pressure", 0.2f, "60 %", "60 %" },
        { "pressure", 0.2f, "60%", "60 %" },
        { "pressure", 0.2f, "0.6", "60 %" },
        { "pressure", 0.2f, "60", "100 %" },       // a plain number is in the parameter's own unit
        { "pressure", 0.2f, "laut", "20 %" },
        { "pressure", 0.2f, "nan", "20 %" },
        { "pressure", 0.2f, "inf", "20 %" },
        { "pressure", 0.2f, "", "20 %" },
        { "pressure", 0.2f, "1e4294967297 %", "20 %" }, // too large for a float: no value
        { "pressure", 0.2f, "1e4294967297", "20 %" },
        { "gain", 0.0f, "-1e39 dB", "0.0 dB" },
        { "length", 2.5f, "0x10 s", "2.5 s" },
        { "length", 2.5f, "500 ms", "500 ms" },
        { "length", 2.5f, "1.5 s", "1.5 s" },
        { "length", 2.5f, "1.5", "1.5 s" },
        { "length", 2.5f, "endlos", "endlos" },
        { "length", 2.5f, "Endlos", "endlos" },
        { "length", 2.5f, "30 s", "endlos" },      // limited to the range
        { "length", 2.5f, "kurz", "2.5 s" },
        { "release", 0.2f, "50 ms", "50 ms" },
        { "release", 0.2f, "1.25 s", "1.25 s" },
        { "release", 0.2f, "ms", "200 ms" },
        { "gain", 0.0f, "-3 dB", "-3.0 dB" },
        { "gain", 0.0f, "-3", "-3.0 dB" },
        { "gain", 0.0f, "3", "3.0 dB" },
        { "gain", 0.0f, "+4.5dB", "4.5 dB" },
        { "gain", 0.0f, "-100 dB", "-24.0 dB" },
        { "gain", -6.0f, "dB", "-6.0 dB" },
        { "vowel", 0.5f, "U", "U" },
        { "vowel", 0.5f, "O", "O" },
        { "vowel", 0.0f, utf8 ("\xc3\x96"), utf8 ("\xc3\x96") },
        { "vowel", 0.5f, "A", "A" },
        { "vowel", 0.5f, utf8 ("\xc3\x84"), utf8 ("\xc3\x84") },
        { "vowel", 0.5f, utf8 ("\xc3\xa4"), utf8 ("\xc3\x84") },
        { "vowel", 0.5f, "0.25", "O" },
        { "vowel", 0.5f, "E", utf8 ("\xc3\x96") },
        { "throat", 0.0f, "Eng", "Eng" },
        { "throat", 0.0f, "Weit", "Weit" },
        { "throat", 1.0f, "Normal", "Normal" },
        { "throat", 0.0f, "-0.5", "Eng" },
        { "throat", 0.5f, "riesig", "Weit" },
        { "type", 0.0f, "Hickser", "Hickser" },
        { "type", 2.0f, "knurrer", "Knurrer" },
        { "type", 2.0f, utf8 ("R\xc3\xbclpser"), "Blubberer" },
        { "mode", 1.0f, "Halten", "Halten" },
        { "mode", 1.0f, "7", "Einmalig" },
    };

    GorvandaProcessor processor;

    for (const auto& c : cases)
    {
        auto& p = parameter (processor, c.id);
        // Resetting to the start value before each case keeps one case's result from leaking into
        // the next. It is also what lets an unchanged text prove the typed text was ignored.
        p.setValueNotifyingHost (p.convertTo0to1 (c.before));

        // The result is normalised. Text that is no value must still yield a finite number, so
        // that setting it leaves the parameter where it was.
        const float typed = p.getValueForText (c.typed);
        // ASSERT stops before a non-finite value would be passed on to the host.
        ASSERT_TRUE (std::isfinite (typed)) << c.id << " '" << c.typed << "'";
        p.setValueNotifyingHost (typed);

        EXPECT_EQ (p.getCurrentValueAsText(), c.shownAfter) << c.id << " '" << c.typed << "'";
    }
}
