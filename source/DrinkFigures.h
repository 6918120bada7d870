#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>

// Vessel shapes.
namespace DrinkKind
{
constexpr int barrel = 0;            // wooden, no liquid shown
constexpr int mug = 1;               // straight mug with a handle
constexpr int wheatGlass = 2;        // tall, curved sides
constexpr int steepTaperGlass = 3;   // bottom 0.62 of the rim's width
constexpr int slightTaperGlass = 4;  // bottom 0.86 of the rim's width
constexpr int bottle = 5;            // shoulders and a neck
} // namespace DrinkKind

// One drink on the bar counter. Sizes are in unscaled figure units; the
// figure's local frame has its origin at the centre of the vessel's bottom
// edge, with y growing downward, so the rim lies at y = -height.
struct Drink
{
    const char* name;     // UTF-8, shown under the column
    int kind;             // vessel shape, one of DrinkKind
    float width;
    float height;
    std::uint32_t colour; // ARGB
};

// One drink per column, left to right; column i belongs to the octave of the
// notes 24 + 12i to 35 + 12i.
inline constexpr std::array<Drink, 7> drinkTable { {
    { "Bierfass",               0, 92.0f, 100.0f, 0xff9a6232 },
    { "Ma\xc3\x9f" "krug",      1, 66.0f, 100.0f, 0xffe39a1c }, // Maßkrug
    { "Wei\xc3\x9f" "bier",     2, 56.0f, 118.0f, 0xfff0a838 }, // Weißbier
    { "Pils",                   3, 56.0f, 104.0f, 0xfff4cb45 },
    { "Cola",                   4, 60.0f,  92.0f, 0xff4b1d0c },
    { "Limo",                   5, 52.0f, 116.0f, 0xffffe04a },
    { "Sprudel",                5, 50.0f, 116.0f, 0xffbfe6ff },
} };

struct MouthSize
{
    float width;
    float height;
};

// The fully open mouth per vowel index (U, O, Ö, A, Ä).
inline constexpr std::array<MouthSize, 5> mouthSizes { {
    {  7.0f,  9.0f },
    {  9.0f, 12.0f },
    { 10.0f, 10.0f },
    { 13.0f, 15.0f },
    { 16.0f,  9.0f },
} };

// Size factor of a column's figure: the higher the octave, the smaller the drink.
float drinkScale (int column) noexcept;

// The closed outline of a drink's vessel in its local frame.
juce::Path makeDrinkPath (const Drink& drink);
