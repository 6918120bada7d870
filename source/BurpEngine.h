#pragma once

#include <cstdint>

// The parameter snapshot the processor takes once per block and every voice reads
// at note-on and at the start of each rendered stretch. Plain values in the
// parameters' own units.
struct BurpParams
{
    std::int32_t type = 0;   // burp type 0..3
    bool oneShot = false;    // true for "Einmalig"
    float pressure = 0.6f;
    float length = 2.5f;     // seconds
    float roughness = 0.35f;
    float fizz = 0.3f;
    float vowel = 0.5f;
    float opening = 0.4f;
    float throat = 0.0f;     // -1..1
    float release = 0.2f;    // seconds
    float modWheel = 0.0f;   // 0..1, vibrato depth
};

// Vowel value 0..1 to the vowel index 0..4 (U, O, Ö, A, Ä): value times 4,
// halves rounded away from zero, clamped.
int vowelIndexFor (float value) noexcept;
