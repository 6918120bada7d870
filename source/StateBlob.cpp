#include "StateBlob.h"

#include <cstring>

namespace
{
constexpr juce::uint32 blobMagic = 0x21324356; // "VC2!" little-endian
constexpr int maximumNesting = 8;              // a saved state is two levels deep

juce::String blobText (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != blobMagic)
        return {};

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (declaredLength <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    auto length = juce::jmin (declaredLength, sizeInBytes - 8);

    // The writer ends the text with a zero byte; the text stops at the first one.
    length = (int) ::strnlen (text, (size_t) length);

    if (length == 0 || ! juce::CharPointer_UTF8::isValidString (text, length))
        return {};

    return juce::String::fromUTF8 (text, length);
}

bool declaresOnlyUtf8 (const juce::String& text)
{
    if (! text.trimStart().startsWith ("<?xml"))
        return true;

    const auto header = text.upToFirstOccurrenceOf ("?>", false, false);

    if (! header.contains ("encoding"))
        return true;

    const auto encoding = header.fromFirstOccurrenceOf ("encoding", false, false)
                              .fromFirstOccurrenceOf ("=", false, false)
                              .trimStart()
                              .unquoted()
                              .upToFirstOccurrenceOf ("\"", false, false)
                              .upToFirstOccurrenceOf ("'", false, false)
                              .trim();

    return encoding.startsWithIgnoreCase ("utf-");
}

// Counts element nesting without parsing: quoted attribute values are skipped,
// and "<!" (document types, entities, comments, CDATA) is refused outright.
bool hasSafeStructure (const juce::String& text)
{
    enum class Tag { none, opening, closing, instruction };

    auto tag = Tag::none;
    int depth = 0;
    juce::juce_wchar quote = 0, previous = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
        }
        else if (tag != Tag::none)
        {
            if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
            {
                if (tag == Tag::opening && previous == '/')
                    --depth;

                tag = Tag::none;
            }
        }
        else if (c == '<')
        {
            const auto next = *(p + 1);

            if (next == '!')
                return false;

            if (next == '?')
                tag = Tag::instruction;
            else if (next == '/')
            {
                tag = Tag::closing;
                --depth;
            }
            else
            {
                tag = Tag::opening;

                if (++depth > maximumNesting)
                    return false;
            }
        }

        previous = c;
    }

    return true;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes)
{
    const auto text = blobText (data, sizeInBytes);

    if (text.isEmpty() || ! declaresOnlyUtf8 (text) || ! hasSafeStructure (text))
        return nullptr;

    return juce::parseXML (text);
}
