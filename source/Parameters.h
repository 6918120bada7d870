#pragma once

// The ids of the instrument's twelve parameters. Everything outside the layout
// itself addresses a parameter through one of these.
namespace ParamIds
{
inline constexpr const char* type = "type";
inline constexpr const char* mode = "mode";
inline constexpr const char* pressure = "pressure";
inline constexpr const char* length = "length";
inline constexpr const char* roughness = "roughness";
inline constexpr const char* fizz = "fizz";
inline constexpr const char* vowel = "vowel";
inline constexpr const char* opening = "opening";
inline constexpr const char* throat = "throat";
inline constexpr const char* release = "release";
inline constexpr const char* cellar = "cellar";
inline constexpr const char* gain = "gain";
} // namespace ParamIds
