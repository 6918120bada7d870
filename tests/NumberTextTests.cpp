// Numbers in typed texts and in saved states are read by one strict routine.

#include "NumberText.h"

#include <gtest/gtest.h>

#include <limits>

TEST (DecimalText, ReadsPlainDecimalsOnly)
{
    struct Case
    {
        const char* text;
        std::optional<float> expected;
    };

    const Case cases[] = {
        { "0", 0.0f },
        { "-6", -6.0f },
        { "+4.5", 4.5f },
        { "1.", 1.0f },
        { ".5", 0.5f },
        { "-.5e-3", -0.0005f },
        { "1e+2", 100.0f },
        { "0.300000011920929", 0.3f },
        { "0000012", 12.0f },
        { "  -3  ", -3.0f },
        { "3.4028234e38", 3.4028234e38f },
        { "", std::nullopt },
        { " ", std::nullopt },
        { ".", std::nullopt },
        { "-", std::nullopt },
        { "+-5", std::nullopt },
        { "--5", std::nullopt },
        { "1e", std::nullopt },
        { "1e+", std::nullopt },
        { "e5", std::nullopt },
        { "1.5.2", std::nullopt },
        { "0x10", std::nullopt },
        { "1,5", std::nullopt },
        { "5 5", std::nullopt },
        { "laut", std::nullopt },
        { "nan", std::nullopt },
        { "-nan", std::nullopt },
        { "inf", std::nullopt },
        { "-inf", std::nullopt },
        { "infinity", std::nullopt },
        { "1e39", std::nullopt },
        { "-1e39", std::nullopt },
        { "1e4294967297", std::nullopt },
        { "1e-4294967297", std::nullopt },
        { "1e-50", std::nullopt },
        { "\xef\xbc\x91", std::nullopt }, // a full-width digit one
    };

    for (const auto& c : cases)
    {
        const auto read = parseDecimal (juce::String::fromUTF8 (c.text));
        EXPECT_EQ (read.has_value(), c.expected.has_value()) << "'" << c.text << "'";

        if (read && c.expected)
        {
            EXPECT_EQ (*read, *c.expected) << "'" << c.text << "'";
        }
    }

    // Long digit strings are read whole: 0.(100 zeros)1e97 is 1e-4.
    const auto longDigits = "0." + juce::String::repeatedString ("0", 100) + "1e97";
    EXPECT_EQ (parseDecimal (longDigits), std::optional<float> (1.0e-4f));
}

TEST (DecimalText, ReadsBackEveryFloatTheStateWriterPrints)
{
    // The state writer prints a float widened to double; reading the text
    // back must give the very same float, or saved states would drift.
    const float values[] = { 0.2f, 0.3f, -9.5f, 1.2f, 0.65f, 2.5f, 7.99f, 0.001f, -24.0f, 1.0e-6f,
                             std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max() };

    for (const float value : values)
    {
        const auto text = juce::var ((double) value).toString();
        const auto read = parseDecimal (text);
        ASSERT_TRUE (read.has_value()) << text;
        EXPECT_EQ (*read, value) << text;
    }
}
