#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A saved state is a small XML document of one fixed shape: an optional XML
// declaration, the root element with its attributes, and empty child elements
// with attributes, whitespace between them. The reader accepts that shape and
// nothing else, so a broken or hostile project file never reaches a general
// XML parser, and reading costs time linear in the blob's size.

struct StateElement
{
    struct Attribute
    {
        std::string name;
        std::string value; // UTF-8, character references resolved
    };

    std::string name;
    std::vector<Attribute> attributes; // in document order, every name once
};

struct StateDocument
{
    StateElement root;
    std::vector<StateElement> children; // in document order
};

// Far beyond what a saved state holds (twelve children of two attributes),
// and small enough that restoring and saving again stay cheap whatever the
// file: the framework's trees look attributes and children up one by one.
inline constexpr std::size_t maximumStateChildren = 256;
inline constexpr std::size_t maximumStateAttributes = 16;

// The XML text of a state blob: "VC2!", a little-endian 32-bit length n, then
// the text, ended by the first zero byte or after n bytes, whichever comes
// first. Nothing for a blob too short, of another format or with no text.
std::optional<std::string_view> stateBlobText (const void* data, int sizeInBytes);

// The document, or nothing when the text is not exactly of the saved shape.
std::optional<StateDocument> parseStateDocument (std::string_view text);

std::optional<StateDocument> parseStateBlob (const void* data, int sizeInBytes);
