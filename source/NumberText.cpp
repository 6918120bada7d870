/*
 * Turns text into a float only when the whole text is one finite decimal number. The juce::String
 * overload trims the text and hands a std::string to the string_view overload, which checks the
 * first character after any sign before std::from_chars reads the rest.
 */
#include "NumberText.h"

#include <charconv>
#include <cmath>

namespace
{
bool startsWithDigitOrPoint (std::string_view text) noexcept
{
    return ! text.empty() && ((text.front() >= '0' && text.front() <= '9') || text.front() == '.');
}

std::string_view withoutSign (std::string_view text) noexcept
{
    return ! text.empty() && (text.front() == '-' || text.front() == '+') ? text.substr (1) : text;
}
} // namespace

std::optional<float> parseDecimal (std::string_view text) noexcept
{
    // std::from_chars takes no leading '+' and would read "inf" and "nan".
    if (! startsWithDigitOrPoint (withoutSign (text)))
        return std::nullopt;

    // The check above has already rejected empty text, so front() is valid here; a '-' stays
    // because from_chars reads it.
    if (text.front() == '+')
        text.remove_prefix (1);

    float value = 0.0f;
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars (text.data(), end, value);

    if (error != std::errc() || stop != end || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

std::optional<float> parseDecimal (const juce::String& text)
{
    const auto trimmed = text.trim().toStdString();
    return parseDecimal (std::string_view (trimmed));
}
