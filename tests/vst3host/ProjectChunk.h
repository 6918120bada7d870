#pragma once

// A component state as the framework's VST3 wrapper writes it: the
// instrument's own blob, then the wrapper's trailer, made of an int64 zero,
// the private data, the private data's int64 size and "JUCEPrivateData".
// Helpers to find the parts of a saved chunk and to damage them on purpose.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace RawVst3
{
using Bytes = std::vector<std::uint8_t>;

inline constexpr char trailerMagic[] = "JUCEPrivateData";
inline constexpr std::size_t trailerMagicSize = sizeof (trailerMagic) - 1;
inline constexpr std::size_t sizeFieldSize = 8;

// Where the parts of a chunk with an intact trailer lie.
struct ChunkLayout
{
    std::size_t blobEnd = 0, privateDataStart = 0, sizeFieldStart = 0;

    std::size_t privateDataSize() const { return sizeFieldStart - privateDataStart; }
};

bool hasTrailer (const Bytes& chunk);
ChunkLayout layoutOf (const Bytes& chunk);

// The chunk with its trailer's size field set to any value.
Bytes withSizeField (Bytes chunk, std::uint64_t size);

// The chunk's blob with a well-framed trailer around other private data.
Bytes withPrivateData (const Bytes& chunk, const Bytes& privateData);

// The chunk's blob followed by any bytes in place of its trailer.
Bytes withTrailer (const Bytes& chunk, const Bytes& trailer);

// One parameter as the instrument's blob in a chunk lists it.
struct SavedParameter
{
    std::string id;
    std::optional<std::string> value; // none where the blob gives no value
};

// The parameters the instrument's blob lists, in its order; nothing when the
// chunk has no intact trailer or its blob does not read back.
std::optional<std::vector<SavedParameter>> savedParametersOf (const Bytes& chunk);
} // namespace RawVst3
