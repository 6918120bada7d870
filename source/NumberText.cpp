#include "NumberText.h"

namespace
{
bool isDigits (const juce::String& text)
{
    return text.containsOnly ("0123456789");
}

juce::String withoutSign (const juce::String& text)
{
    return text.startsWithChar ('-') || text.startsWithChar ('+') ? text.substring (1) : text;
}

bool isDecimalNumber (const juce::String& text)
{
    const auto unsignedText = withoutSign (text);
    const auto exponentStart = unsignedText.indexOfAnyOf ("eE");
    const auto mantissa = exponentStart < 0 ? unsignedText : unsignedText.substring (0, exponentStart);

    const auto wholePart = mantissa.upToFirstOccurrenceOf (".", false, false);
    const auto fraction = mantissa.fromFirstOccurrenceOf (".", false, false);

    if ((wholePart.isEmpty() && fraction.isEmpty()) || ! isDigits (wholePart) || ! isDigits (fraction))
        return false;

    if (exponentStart < 0)
        return true;

    const auto exponent = withoutSign (unsignedText.substring (exponentStart + 1));
    return exponent.isNotEmpty() && isDigits (exponent);
}
} // namespace

std::optional<float> parseDecimal (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (! isDecimalNumber (trimmed))
        return std::nullopt;

    const auto value = trimmed.getFloatValue();

    if (! std::isfinite (value))
        return std::nullopt;

    return value;
}
