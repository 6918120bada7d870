#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Reads text that is exactly one finite decimal number (surrounding blanks
// allowed, an exponent allowed). Anything else, "nan" and "inf" included,
// gives nothing, where juce::String::getFloatValue would quietly return 0 or
// a non-finite value.
std::optional<float> parseDecimal (const juce::String& text);
