#include "LookAndFeel.h"

juce::Font makeFont (float height, int styleFlags)
{
    static const bool hasSegoe = juce::Font::findAllTypefaceNames().contains ("Segoe UI");
    return juce::Font (hasSegoe ? juce::String ("Segoe UI") : juce::Font::getDefaultSansSerifFontName(), height, styleFlags);
}
