// Types any text into a parameter, as a host's text entry or a value box
// would. The first byte picks the parameter, the rest is the text. Whatever is
// typed, the parameter must end up finite and inside its range, and still show
// a text that reads back as a value.

#include "FuzzSupport.h"

#include <vector>

namespace
{
// Shortest forms only, no surrogates, nothing above U+10FFFF: stricter than
// the framework's own check, which lets overlong forms and surrogates through.
bool isStrictUtf8 (const std::uint8_t* bytes, std::size_t size)
{
    for (std::size_t i = 0; i < size;)
    {
        const auto lead = bytes[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        std::size_t extra;
        std::uint32_t codePoint, smallest;

        if ((lead & 0xe0) == 0xc0)      { extra = 1; codePoint = lead & 0x1fu; smallest = 0x80; }
        else if ((lead & 0xf0) == 0xe0) { extra = 2; codePoint = lead & 0x0fu; smallest = 0x800; }
        else if ((lead & 0xf8) == 0xf0) { extra = 3; codePoint = lead & 0x07u; smallest = 0x10000; }
        else return false;

        if (size - i <= extra)
            return false;

        for (std::size_t k = 1; k <= extra; ++k)
        {
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (bytes[i + k] & 0x3fu);
        }

        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;

        i += extra + 1;
    }

    return true;
}

// Text that is not UTF-8 is read as Latin-1, so that every byte still becomes
// a character and the framework's UTF-8 reader never sees invalid input. The
// text ends at the first zero byte, as a C string would.
juce::String textFrom (const std::uint8_t* bytes, std::size_t size)
{
    const auto length = ::strnlen (reinterpret_cast<const char*> (bytes), size);

    if (isStrictUtf8 (bytes, length))
        return juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes), (int) length);

    std::vector<juce::juce_wchar> latin1 (bytes, bytes + length);
    latin1.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (latin1.data()));
}

bool isNormalised (float value)
{
    return std::isfinite (value) && value >= 0.0f && value <= 1.0f;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    startFrameworkForFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 4096)
        return -1;

    FuzzBytes bytes (data, size);
    const auto* id = allParameterIds[bytes.nextByte() % allParameterIds.size()];
    const auto text = textFrom (bytes.rest(), bytes.remaining());

    GorvandaProcessor processor;
    auto& parameter = parameterFor (processor, id);

    const float typed = parameter.getValueForText (text);
    FUZZ_CHECK (isNormalised (typed));

    parameter.setValueNotifyingHost (typed);
    FUZZ_CHECK (rawValueIsFiniteAndInRange (processor, id));
    FUZZ_CHECK (isNormalised (parameter.getValue()));

    const auto shown = parameter.getText (parameter.getValue(), 1024);
    FUZZ_CHECK (shown.isNotEmpty());
    FUZZ_CHECK (isNormalised (parameter.getValueForText (shown)));
    return 0;
}
