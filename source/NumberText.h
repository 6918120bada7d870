#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string_view>

// Reads text that is exactly one finite decimal number that a float can hold:
// an optional sign, digits with an optional point, an optional exponent.
// Anything else gives nothing: "nan", "inf", hexadecimal, trailing text, and
// numbers whose magnitude is out of the float's range ("1e39", "1e-50").
std::optional<float> parseDecimal (std::string_view text) noexcept;

// The same, after trimming surrounding blanks.
std::optional<float> parseDecimal (const juce::String& text);
