/*
 * Locates the parts of a saved chunk by reading back from its end: the magic, an eight-byte
 * little-endian size, that many private bytes, then an eight-byte zero, with the instrument's blob
 * in front. layoutOf assumes a trailer is present, so callers test hasTrailer first. The rewriting
 * helpers copy the blob through blobOf and rebuild or replace everything after it.
 * savedParametersOf parses only the blob.
 */
#include "ProjectChunk.h"

#include "StateBlob.h"

#include <cstring>

namespace RawVst3
{
namespace
{
std::uint64_t readLittleEndian64 (const std::uint8_t* bytes)
{
    std::uint64_t value = 0;

    // Starts at bytes[7] so that it ends up most significant; bytes 0x10 followed by seven zeros
    // give 16.
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];

    return value;
}

void appendLittleEndian64 (Bytes& bytes, std::uint64_t value)
{
    for (std::size_t i = 0; i < sizeFieldSize; ++i)
        bytes.push_back ((std::uint8_t) (value >> (8 * i)));
}

Bytes blobOf (const Bytes& chunk)
{
    return Bytes (chunk.begin(), chunk.begin() + (std::ptrdiff_t) layoutOf (chunk).blobEnd);
}
} // namespace

bool hasTrailer (const Bytes& chunk)
{
    // Besides ending in the magic, the chunk must be longer than the magic and both size fields,
    // 15 + 8 + 8 = 31 bytes, so the fields can lie in front of it.
    return chunk.size() > trailerMagicSize + 2 * sizeFieldSize
        && std::memcmp (chunk.data() + chunk.size() - trailerMagicSize, trailerMagic, trailerMagicSize) == 0;
}

ChunkLayout layoutOf (const Bytes& chunk)
{
    ChunkLayout layout;
    // Traced from the end: for a 100-byte chunk whose size field reads 10, sizeFieldStart is 100 -
    // 15 - 8 = 77, privateDataStart is 67 and blobEnd is 59.
    layout.sizeFieldStart = chunk.size() - trailerMagicSize - sizeFieldSize;
    layout.privateDataStart = layout.sizeFieldStart - (std::size_t) readLittleEndian64 (chunk.data() + layout.sizeFieldStart);
    layout.blobEnd = layout.privateDataStart - sizeFieldSize;
    return layout;
}

Bytes withSizeField (Bytes chunk, std::uint64_t size)
{
    const auto at = layoutOf (chunk).sizeFieldStart;

    for (std::size_t i = 0; i < sizeFieldSize; ++i)
        chunk[at + i] = (std::uint8_t) (size >> (8 * i));

    return chunk;
}

Bytes withPrivateData (const Bytes& chunk, const Bytes& privateData)
{
    auto result = blobOf (chunk);
    // The int64 zero that the wrapper writes before its private data.
    appendLittleEndian64 (result, 0);
    result.insert (result.end(), privateData.begin(), privateData.end());
    appendLittleEndian64 (result, privateData.size());
    result.insert (result.end(), trailerMagic, trailerMagic + trailerMagicSize);
    return result;
}

Bytes withTrailer (const Bytes& chunk, const Bytes& trailer)
{
    auto result = blobOf (chunk);
    result.insert (result.end(), trailer.begin(), trailer.end());
    return result;
}

std::optional<std::vector<SavedParameter>> savedParametersOf (const Bytes& chunk)
{
    if (! hasTrailer (chunk))
        return std::nullopt;

    // Only the bytes before the trailer's leading zero are handed to the parser.
    const auto document = parseStateBlob (chunk.data(), (int) layoutOf (chunk).blobEnd);

    if (! document)
        return std::nullopt;

    std::vector<SavedParameter> parameters;

    for (const auto& child : document->children)
    {
        SavedParameter parameter;

        for (const auto& attribute : child.attributes)
        {
            // A child without an id attribute keeps an empty id, and one without a value attribute
            // keeps no value.
            if (attribute.name == "id")
                parameter.id = attribute.value;
            else if (attribute.name == "value")
                parameter.value = attribute.value;
        }

        parameters.push_back (std::move (parameter));
    }

    return parameters;
}
} // namespace RawVst3
