#pragma once

// What every fuzz program shares: a failed property that stops the fuzzer,
// and a reader that turns the fuzzer's bytes into choices.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

// Stops the fuzzer with the failed property; libFuzzer saves the input.
[[noreturn]] inline void failFuzzCheck (const char* what, const char* file, int line)
{
    std::fprintf (stderr, "%s:%d: fuzz check failed: %s\n", file, line, what);
    std::fflush (stderr);
    __builtin_trap();
}

#define FUZZ_CHECK(condition) \
    do { if (! (condition)) failFuzzCheck (#condition, __FILE__, __LINE__); } while (false)

// Hands out the fuzzer's bytes as small numbers; zeros once they run out.
class FuzzBytes
{
public:
    FuzzBytes (const std::uint8_t* d, std::size_t s) : data (d), size (s) {}

    bool isEmpty() const { return position >= size; }
    std::size_t remaining() const { return size - position; }

    std::uint8_t nextByte() { return isEmpty() ? 0 : data[position++]; }

    std::uint16_t nextUint16()
    {
        const auto low = nextByte();
        return (std::uint16_t) (low | (nextByte() << 8));
    }

    std::uint32_t nextUint32()
    {
        const std::uint32_t low = nextUint16();
        return low | ((std::uint32_t) nextUint16() << 16);
    }

    std::uint64_t nextUint64()
    {
        const std::uint64_t low = nextUint32();
        return low | ((std::uint64_t) nextUint32() << 32);
    }

    std::int16_t nextInt16() { return (std::int16_t) nextUint16(); }
    std::int32_t nextInt32() { return (std::int32_t) nextUint32(); }

    // Any bit pattern: NaN, infinities, subnormals and huge values included.
    float nextFloatBits()
    {
        const auto bits = nextUint32();
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

    double nextDoubleBits()
    {
        const auto bits = nextUint64();
        double value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

    // Up to the given number of the next bytes, as they are.
    const std::uint8_t* take (std::size_t count, std::size_t& taken)
    {
        taken = count < remaining() ? count : remaining();
        const auto* start = data + position;
        position += taken;
        return start;
    }

    const std::uint8_t* rest() const { return data + position; }

private:
    const std::uint8_t* data;
    std::size_t size, position = 0;
};
