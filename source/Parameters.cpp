// The twelve parameters: ids, German names, ranges, defaults, the texts their
// values are shown in, and how typed texts are read back.

#include "PluginProcessor.h"
#include "NumberText.h"
#include "Parameters.h"

#include <optional>

namespace
{
using TextParser = std::optional<float> (*) (const juce::String&);

//==============================================================================
// Value texts.

juce::String percentText (float value, int)
{
    // Values run from 0 to 1, so 0.6 shows as "60 %".
    return juce::String (juce::roundToInt (value * 100.0f)) + " %";
}

juce::String millisecondsText (float seconds)
{
    return juce::String (juce::roundToInt (seconds * 1000.0f)) + " ms";
}

juce::String lengthText (float value, int)
{
    // Values from 7.99 up, the range's last step below 8 included, read "endlos"; parseLength
    // turns that word back into 8.
    if (value >= 7.99f)
        return "endlos";

    // Below one second the text is whole milliseconds (0.25 gives "250 ms"); otherwise it is
    // seconds with one decimal (2.5 gives "2.5 s").
    if (value < 1.0f)
        return millisecondsText (value);

    return juce::String (value, 1) + " s";
}

juce::String releaseText (float value, int)
{
    // Unlike lengthText this has no "endlos" and shows two decimals, so 1.25 gives "1.25 s".
    if (value < 1.0f)
        return millisecondsText (value);

    return juce::String (value, 2) + " s";
}

// Both arrays hold UTF-8 text, and the same index pairs an upper-case name with its lower-case
// form; parseVowel relies on that pairing.
const char* const vowelNames[] = { "U", "O", "\xc3\x96", "A", "\xc3\x84" };
const char* const lowerCaseVowelNames[] = { "u", "o", "\xc3\xb6", "a", "\xc3\xa4" };

juce::String vowelText (float value, int)
{
    return juce::String::fromUTF8 (vowelNames[vowelIndexFor (value)]);
}

juce::String throatText (float value, int)
{
    // The range from -1 to 1 splits into three bands at plus and minus 0.33; parseThroat maps each
    // word back to -1, 0 or 1.
    if (value < -0.33f)
        return "Eng";

    if (value > 0.33f)
        return "Weit";

    return "Normal";
}

juce::String gainText (float value, int)
{
    return juce::String (value, 1) + " dB";
}

//==============================================================================
// Typed texts. Each parser understands what the matching value text shows, and
// a plain number in the parameter's own unit; anything else yields nothing, so
// the parameter keeps its value.

// A number followed by the given unit (or by nothing) scaled by the factor.
std::optional<float> parseWithUnit (const juce::String& text, const char* unit, float factorForUnit)
{
    // "50 %" loses its "%" and leaves "50 ", which parseDecimal trims again and reads as 50,
    // giving 0.5; a bare "0.5" fails the unit branch and is read as 0.5.
    const auto trimmed = text.trim();

    if (trimmed.endsWithIgnoreCase (unit))
        if (auto number = parseDecimal (trimmed.dropLastCharacters ((int) std::strlen (unit))))
            return *number * factorForUnit;

    return parseDecimal (trimmed);
}

std::optional<float> parsePercent (const juce::String& text)
{
    return parseWithUnit (text, "%", 0.01f);
}

std::optional<float> parseSeconds (const juce::String& text)
{
    const auto trimmed = text.trim();

    // "ms" must be tried before "s". Otherwise "250 ms" would lose only its "s", leave "250 m",
    // fail both reads and be rejected.
    if (trimmed.endsWithIgnoreCase ("ms"))
        return parseWithUnit (trimmed, "ms", 0.001f);

    return parseWithUnit (trimmed, "s", 1.0f);
}

std::optional<float> parseLength (const juce::String& text)
{
    // 8 is the top of the length range.
    if (text.trim().equalsIgnoreCase ("endlos"))
        return 8.0f;

    return parseSeconds (text);
}

std::optional<float> parseVowel (const juce::String& text)
{
    const auto trimmed = text.trim();

    // The names must match exactly, in either case form. Indices are spaced 0.25 apart across 0 to
    // 1, so index 2 gives 0.5.
    for (int index = 0; index < 5; ++index)
        if (trimmed == juce::String::fromUTF8 (vowelNames[index]) || trimmed == juce::String::fromUTF8 (lowerCaseVowelNames[index]))
            return (float) index * 0.25f;

    return parseDecimal (trimmed);
}

std::optional<float> parseThroat (const juce::String& text)
{
    const auto trimmed = text.trim();

    // The words map to the ends and the middle of the range from -1 to 1.
    if (trimmed.equalsIgnoreCase ("Eng"))
        return -1.0f;

    if (trimmed.equalsIgnoreCase ("Normal"))
        return 0.0f;

    if (trimmed.equalsIgnoreCase ("Weit"))
        return 1.0f;

    return parseDecimal (trimmed);
}

std::optional<float> parseDecibels (const juce::String& text)
{
    return parseWithUnit (text, "dB", 1.0f);
}

//==============================================================================
// A float parameter that reads typed text with its own parser and ignores text
// that is not a value, instead of taking whatever number starts the text.
class FloatParameter final : public juce::AudioParameterFloat
{
public:
    FloatParameter (const char* id,
                    const juce::String& displayName,
                    juce::NormalisableRange<float> valueRange,
                    float defaultValue,
                    juce::String (*toText) (float, int),
                    TextParser fromText)
        : AudioParameterFloat (juce::ParameterID { id, 1 },
                               displayName,
                               valueRange,
                               defaultValue,
                               juce::AudioParameterFloatAttributes().withStringFromValueFunction (toText)),
          parse (fromText)
    {
    }

    // A parsed value is in the parameter's own unit and is normalised here; when parsing fails,
    // the current value is returned, so the parameter does not move.
    float getValueForText (const juce::String& text) const override
    {
        if (auto typed = parse (text))
            return convertTo0to1 (*typed);

        return convertTo0to1 (get());
    }

private:
    TextParser parse;
};

// A choice parameter that accepts only the name of one of its choices.
class ChoiceParameter final : public juce::AudioParameterChoice
{
public:
    ChoiceParameter (const char* id, const juce::String& displayName, const juce::StringArray& choiceNames)
        : AudioParameterChoice (juce::ParameterID { id, 1 }, displayName, choiceNames, 0)
    {
    }

    float getValueForText (const juce::String& text) const override
    {
        // The match ignores case, so "knurrer" gives index 1; any unknown text keeps the current
        // choice.
        const auto index = choices.indexOf (text.trim(), true);
        return convertTo0to1 ((float) (index >= 0 ? index : getIndex()));
    }
};

std::unique_ptr<juce::AudioParameterFloat> percentParameter (const char* id, const juce::String& name, float defaultValue)
{
    // Each percent parameter covers 0 to 1 in steps of 0.001 and shows its value in percent.
    return std::make_unique<FloatParameter> (id, name, juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f), defaultValue, percentText, parsePercent);
}

juce::NormalisableRange<float> skewedRange (float start, float end, float interval, float centre)
{
    juce::NormalisableRange<float> range (start, end, interval);
    // The given centre sits at the normalised midpoint, so on the length range of 0.2 to 8 a value
    // of 2 s sits halfway along the knob.
    range.setSkewForCentre (centre);
    return range;
}

juce::String utf8 (const char* text)
{
    // The bytes are read as UTF-8, so the German names with umlauts keep their letters.
    return juce::String (juce::CharPointer_UTF8 (text));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout GorvandaProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // Both choice parameters start at index 0.
    layout.add (std::make_unique<ChoiceParameter> (ParamIds::type, "Typ", juce::StringArray { "Bierbass", "Knurrer", "Blubberer", "Hickser" }));
    layout.add (std::make_unique<ChoiceParameter> (ParamIds::mode, "Spiel", juce::StringArray { "Halten", "Einmalig" }));
    layout.add (percentParameter (ParamIds::pressure, "Druck", 0.6f));
    layout.add (std::make_unique<FloatParameter> (ParamIds::length, utf8 ("L\xc3\xa4nge"), skewedRange (0.2f, 8.0f, 0.01f, 2.0f), 2.5f, lengthText, parseLength));
    layout.add (percentParameter (ParamIds::roughness, "Rauheit", 0.35f));
    layout.add (percentParameter (ParamIds::fizz, utf8 ("Kohlens\xc3\xa4ure"), 0.3f));
    layout.add (std::make_unique<FloatParameter> (ParamIds::vowel, "Vokal", juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f), 0.5f, vowelText, parseVowel));
    // The name is two adjacent literals. Written as one, the "e" would count as a further hex
    // digit of the escape before it.
    layout.add (percentParameter (ParamIds::opening, utf8 ("Aufrei\xc3\x9f" "en"), 0.4f));
    layout.add (std::make_unique<FloatParameter> (ParamIds::throat, "Kehle", juce::NormalisableRange<float> (-1.0f, 1.0f, 0.001f), 0.0f, throatText, parseThroat));
    // Release uses parseSeconds because it has no "endlos" text to read.
    layout.add (std::make_unique<FloatParameter> (ParamIds::release, "Ausklang", skewedRange (0.01f, 2.0f, 0.001f, 0.25f), 0.2f, releaseText, parseSeconds));
    layout.add (percentParameter (ParamIds::cellar, "Keller", 0.2f));
    // The gain range is -24 to 6 dB in steps of 0.1, with 0 dB as default.
    layout.add (std::make_unique<FloatParameter> (ParamIds::gain, utf8 ("Lautst\xc3\xa4rke"), juce::NormalisableRange<float> (-24.0f, 6.0f, 0.1f), 0.0f, gainText, parseDecibels));

    return layout;
}
