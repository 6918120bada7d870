#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's seven named colours.
namespace Palette
{
inline const juce::Colour navy { 0xff12386e };
inline const juce::Colour sky { 0xff2aa7ff };
inline const juce::Colour night { 0xff061430 };
inline const juce::Colour gold { 0xffffcf3f };
inline const juce::Colour white { 0xffffffff };
inline const juce::Colour black { 0xff000000 };
inline const juce::Colour steel { 0xff2f5f9e };
} // namespace Palette

// "Segoe UI" at the given height and style (juce::Font::plain, bold, italic).
// Where the system lacks it, the default sans-serif family is used with the
// same height and style.
juce::Font makeFont (float height, int styleFlags);
