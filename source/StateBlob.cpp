/*
 * Turns a saved-state blob into a StateDocument in two steps: stateBlobText checks the eight-byte
 * header and cuts out the text, then StateDocumentReader walks that text once, front to back, with
 * a single position that each rule advances only on success. Each rule either consumes exactly its
 * piece and returns true, or refuses, and the first refusal ends the whole read with nothing. The
 * character helpers at the top decide which bytes may start or continue a name, which code points
 * XML allows, and how a resolved reference is written back as UTF-8.
 */
#include "StateBlob.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace
{
constexpr std::uint32_t blobMagic = 0x21324356; // "VC2!" read little-endian

// Byte 0 is the lowest: the bytes 01 02 03 04 give 0x04030201. The caller must provide four
// readable bytes.
std::uint32_t readLittleEndian32 (const unsigned char* bytes) noexcept
{
    return (std::uint32_t) bytes[0] | (std::uint32_t) bytes[1] << 8 | (std::uint32_t) bytes[2] << 16 | (std::uint32_t) bytes[3] << 24;
}

bool isXmlSpace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isAsciiLetter (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit (char c) noexcept
{
    return c >= '0' && c <= '9';
}

// Names are plain ASCII XML names: the instrument's own are "PARAM", "id" and
// "value", and the framework writes any name back exactly as it was read.
bool isNameStart (char c) noexcept
{
    return isAsciiLetter (c) || c == '_' || c == ':';
}

bool isNameCharacter (char c) noexcept
{
    return isNameStart (c) || isAsciiDigit (c) || c == '-' || c == '.';
}

// The code points XML allows: tab, line feed, carriage return and everything from space upward,
// minus the surrogates and the two values 0xfffe and 0xffff.
bool isXmlCharacter (char32_t c) noexcept
{
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd)
        || (c >= 0x10000 && c <= 0x10ffff);
}

// Returns -1 for anything that is not a digit of the chosen base, which is what stops
// readReference's digit loop; the '\0' that next() gives at the end is one such.
int digitValue (char c, bool hexadecimal) noexcept
{
    if (isAsciiDigit (c))
        return c - '0';

    if (hexadecimal && c >= 'a' && c <= 'f')
        return c - 'a' + 10;

    if (hexadecimal && c >= 'A' && c <= 'F')
        return c - 'A' + 10;

    return -1;
}

// Takes a code point already checked by isXmlCharacter, so at most 0x10ffff. For U+00E9: 0xc0 |
// (0xe9 >> 6) gives 0xc3, and 0x80 | (0xe9 & 0x3f) gives 0xa9.
void appendUtf8 (std::string& text, char32_t c)
{
    if (c < 0x80)
    {
        text += (char) c;
    }
    else if (c < 0x800)
    {
        text += (char) (0xc0 | (c >> 6));
        text += (char) (0x80 | (c & 0x3f));
    }
    else if (c < 0x10000)
    {
        text += (char) (0xe0 | (c >> 12));
        text += (char) (0x80 | ((c >> 6) & 0x3f));
        text += (char) (0x80 | (c & 0x3f));
    }
    else
    {
        text += (char) (0xf0 | (c >> 18));
        text += (char) (0x80 | ((c >> 12) & 0x3f));
        text += (char) (0x80 | ((c >> 6) & 0x3f));
        text += (char) (0x80 | (c & 0x3f));
    }
}

// Reads the text front to back, once; every rule refuses at the first byte
// that does not fit the saved shape.
class StateDocumentReader
{
public:
    explicit StateDocumentReader (std::string_view textToRead) : text (textToRead) {}

    // Whitespace after the root is allowed; any other byte after it, including a second element,
    // refuses the whole text.
    std::optional<StateDocument> read()
    {
        StateDocument document;

        if (! skipDeclaration())
            return std::nullopt;

        skipSpace();

        if (! readRoot (document))
            return std::nullopt;

        skipSpace();

        if (! atEnd())
            return std::nullopt;

        return document;
    }

private:
    bool atEnd() const noexcept { return position >= text.size(); }
    // Returns '\0' at the end, which no name, digit or space test accepts, so loops that test
    // next() stop there without their own bounds check.
    char next() const noexcept { return atEnd() ? '\0' : text[position]; }

    // Near the end substr yields a shorter view, so the comparison fails rather than reading past
    // the text; the position moves only on a full match.
    bool skip (std::string_view literal) noexcept
    {
        if (text.substr (position, literal.size()) != literal)
            return false;

        position += literal.size();
        return true;
    }

    // Returns whether any whitespace was taken, which readStartTag and readDeclarationField use to
    // demand a space before each attribute or field.
    bool skipSpace() noexcept
    {
        const auto start = position;

        while (! atEnd() && isXmlSpace (text[position]))
            ++position;

        return position > start;
    }

    bool skipEquals() noexcept
    {
        skipSpace();

        if (! skip ("="))
            return false;

        skipSpace();
        return true;
    }

    //==========================================================================
    // <?xml version="1.0" encoding="UTF-8" standalone="no"?>, only the version
    // required. Nothing else may come before the root: no processing
    // instruction, comment or document type.
    bool skipDeclaration()
    {
        // A text without a declaration is accepted and goes straight to the root.
        if (! skip ("<?xml"))
            return true;

        const auto version = readDeclarationField ("version");

        if (! version || ! isVersionOne (*version))
            return false;

        if (const auto encoding = readDeclarationField ("encoding"); encoding && ! isUtf8 (*encoding))
            return false;

        if (const auto standalone = readDeclarationField ("standalone"); standalone && *standalone != "yes" && *standalone != "no")
            return false;

        skipSpace();
        return skip ("?>");
    }

    // Fields must come in the order version, encoding, standalone. One that is absent or malformed
    // puts the position back where it was, so the next field or the closing "?>" is tried from the
    // same place. The value runs to the next matching quote, with no references resolved.
    std::optional<std::string_view> readDeclarationField (std::string_view name)
    {
        const auto start = position;

        if (skipSpace() && skip (name) && skipEquals())
        {
            const char quote = next();

            if (quote == '"' || quote == '\'')
            {
                const auto end = text.find (quote, position + 1);

                if (end != std::string_view::npos)
                {
                    const auto value = text.substr (position + 1, end - position - 1);
                    position = end + 1;
                    return value;
                }
            }
        }

        position = start;
        return std::nullopt;
    }

    // "1.0" and "1.12" pass; "1." and "1.x" are refused.
    static bool isVersionOne (std::string_view version)
    {
        if (version.size() < 3 || version.substr (0, 2) != "1.")
            return false;

        for (const char c : version.substr (2))
            if (! isAsciiDigit (c))
                return false;

        return true;
    }

    static bool isUtf8 (std::string_view encoding)
    {
        if (encoding.size() != 5)
            return false;

        for (size_t i = 0; i < 5; ++i)
        {
            // Only lowercase ASCII letters are raised, so "utf-8" and "Utf-8" both match "UTF-8".
            const char c = encoding[i] >= 'a' && encoding[i] <= 'z' ? (char) (encoding[i] - 'a' + 'A') : encoding[i];

            if (c != "UTF-8"[i])
                return false;
        }

        return true;
    }

    //==========================================================================
    // The root holds empty child elements only, never text or deeper nesting.
    bool readRoot (StateDocument& document)
    {
        bool rootIsEmpty = false;

        if (! readStartTag (document.root, rootIsEmpty))
            return false;

        if (rootIsEmpty)
            return true;

        for (;;)
        {
            skipSpace();

            // The end tag must repeat the root's name exactly: "</PARAMSX>" for a root named
            // PARAMS leaves "X" where ">" is needed and is refused.
            if (skip ("</"))
            {
                if (! skip (document.root.name))
                    return false;

                skipSpace();
                return skip (">");
            }

            // Checked before the child is read, so the 257th child is refused whatever it looks
            // like.
            if (document.children.size() == maximumStateChildren)
                return false;

            StateElement child;
            bool childIsEmpty = false;

            // A child written with a separate end tag is refused, since the root may hold nothing
            // deeper than empty children.
            if (! readStartTag (child, childIsEmpty) || ! childIsEmpty)
                return false;

            document.children.push_back (std::move (child));
        }
    }

    // <name attributes> or <name attributes/>
    bool readStartTag (StateElement& element, bool& isEmpty)
    {
        if (! skip ("<") || ! readName (element.name))
            return false;

        for (;;)
        {
            const bool spaced = skipSpace();

            if (skip ("/>"))
            {
                isEmpty = true;
                return true;
            }

            if (skip (">"))
            {
                isEmpty = false;
                return true;
            }

            // Each attribute needs whitespace before it, so <PARAM id="a"value="b"/> is refused at
            // "value".
            if (! spaced || element.attributes.size() == maximumStateAttributes)
                return false;

            StateElement::Attribute attribute;

            // A repeated attribute name refuses the tag, which keeps StateElement's rule of every
            // name once.
            if (! readName (attribute.name) || ! skipEquals() || ! readAttributeValue (attribute.value)
                || hasAttribute (element, attribute.name))
                return false;

            element.attributes.push_back (std::move (attribute));
        }
    }

    // A linear scan; the limit of 16 attributes per element keeps it short.
    static bool hasAttribute (const StateElement& element, const std::string& name)
    {
        for (const auto& attribute : element.attributes)
            if (attribute.name == name)
                return true;

        return false;
    }

    bool readName (std::string& name)
    {
        const auto start = position;

        // A name needs one start character; the loop then takes every name character that follows,
        // so it ends at the first space, '=', '/' or '>'.
        if (! isNameStart (next()))
            return false;

        while (isNameCharacter (next()))
            ++position;

        name.assign (text.substr (start, position - start));
        return true;
    }

    //==========================================================================
    bool readAttributeValue (std::string& value)
    {
        const char quote = next();

        if (quote != '"' && quote != '\'')
            return false;

        ++position;

        while (! atEnd())
        {
            const char c = text[position];

            if (c == quote)
            {
                ++position;
                return true;
            }

            // A raw '<' inside a value is refused, as XML requires.
            if (c == '<')
                return false;

            if (! (c == '&' ? readReference (value) : copyCharacter (value)))
                return false;
        }

        // Reaching the end of the text without the closing quote refuses the value.
        return false;
    }

    // One literal character, in valid UTF-8. Tabs and line breaks are always
    // written as references, so a literal one is refused.
    bool copyCharacter (std::string& value)
    {
        const auto start = position;
        const auto character = readUtf8();

        if (! character || *character < 0x20 || ! isXmlCharacter (*character))
            return false;

        value.append (text.substr (start, position - start));
        return true;
    }

    // Called only with a byte available at the position. A lead byte from 0x80 to 0xbf, or 0xf8
    // and above, fits no form and is refused.
    std::optional<char32_t> readUtf8()
    {
        const auto lead = (unsigned char) text[position];

        if (lead < 0x80)
        {
            ++position;
            return lead;
        }

        size_t length = 0;
        char32_t c = 0, smallest = 0;

        if ((lead & 0xe0) == 0xc0)
            length = 2, c = lead & 0x1f, smallest = 0x80;
        else if ((lead & 0xf0) == 0xe0)
            length = 3, c = lead & 0x0f, smallest = 0x800;
        else if ((lead & 0xf8) == 0xf0)
            length = 4, c = lead & 0x07, smallest = 0x10000;
        else
            return std::nullopt;

        // Refuses a sequence cut short by the end of the text before its continuation bytes are
        // read.
        if (text.size() - position < length)
            return std::nullopt;

        for (size_t i = 1; i < length; ++i)
        {
            const auto continuation = (unsigned char) text[position + i];

            if ((continuation & 0xc0) != 0x80)
                return std::nullopt;

            // For c3 a9: the lead leaves 0x03, and (0x03 << 6) | 0x29 gives 0xe9. The overlong c1
            // 81 gives 0x41, below 0x80, and is refused below.
            c = (c << 6) | (continuation & 0x3f);
        }

        // Overlong forms, surrogates and values past Unicode are not UTF-8.
        if (c < smallest || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
            return std::nullopt;

        position += length;
        return c;
    }

    // The five predefined entities and numeric character references: every
    // reference XML itself knows, none that needs a document type.
    bool readReference (std::string& value)
    {
        static constexpr std::pair<std::string_view, char> entities[] = {
            { "&amp;", '&' }, { "&lt;", '<' }, { "&gt;", '>' }, { "&quot;", '"' }, { "&apos;", '\'' }
        };

        for (const auto& [entity, character] : entities)
        {
            if (skip (entity))
            {
                value += character;
                return true;
            }
        }

        // Any other '&', such as an unknown named entity, refuses the value.
        if (! skip ("&#"))
            return false;

        const bool hexadecimal = skip ("x");
        char32_t c = 0;
        bool anyDigit = false;

        for (int digit; (digit = digitValue (next(), hexadecimal)) >= 0; ++position)
        {
            c = c * (hexadecimal ? 16u : 10u) + (char32_t) digit;
            anyDigit = true;

            // Checked after every digit so c never overflows: the largest value before a multiply
            // is 0x10ffff, and 0x10ffff * 16 + 15 is 17825791, far inside 32 bits. Leading zeros,
            // as in &#x0041;, add nothing and are accepted.
            if (c > 0x10ffff)
                return false;
        }

        // "&#;" and "&#x;" have no digit and are refused, and so is a reference to a code point
        // XML disallows, such as &#0;.
        if (! anyDigit || ! skip (";") || ! isXmlCharacter (c))
            return false;

        appendUtf8 (value, c);
        return true;
    }

    std::string_view text;
    size_t position = 0;
};
} // namespace

std::optional<std::string_view> stateBlobText (const void* data, int sizeInBytes)
{
    // At least nine bytes are needed: the eight-byte header and one byte of text.
    if (data == nullptr || sizeInBytes <= 8)
        return std::nullopt;

    const auto* bytes = static_cast<const unsigned char*> (data);

    if (readLittleEndian32 (bytes) != blobMagic)
        return std::nullopt;

    const auto declaredLength = readLittleEndian32 (bytes + 4);

    // The length is a signed 32-bit number: zero and "negative" ones are broken.
    if (declaredLength == 0 || declaredLength > 0x7fffffffu)
        return std::nullopt;

    const auto* text = reinterpret_cast<const char*> (bytes + 8);
    // The declared length may exceed the blob; the text is cut to the bytes actually given, so a
    // 50-byte blob declaring 100 yields at most 42 bytes of text.
    auto length = std::min ((size_t) declaredLength, (size_t) sizeInBytes - 8);

    // The writer ends the text with a zero byte; the text stops at the first one.
    if (const auto* zero = std::memchr (text, 0, length))
        length = (size_t) (static_cast<const char*> (zero) - text);

    // A text that begins with its zero byte is empty and refused.
    if (length == 0)
        return std::nullopt;

    return std::string_view (text, length);
}

// The reader views the caller's text only while reading; names and values are copied into the
// document's own strings, so the result outlives the text.
std::optional<StateDocument> parseStateDocument (std::string_view text)
{
    return StateDocumentReader (text).read();
}

std::optional<StateDocument> parseStateBlob (const void* data, int sizeInBytes)
{
    if (const auto text = stateBlobText (data, sizeInBytes))
        return parseStateDocument (*text);

    return std::nullopt;
}
