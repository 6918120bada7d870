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

// Which of a family's style names to draw with the given bold and italic flags:
// the face whose name differs from the family's regular one only by "Bold",
// "Italic" or "Oblique" (so a family that also ships condensed or light cuts
// keeps the regular width and weight), otherwise any face with those flags.
// Empty where the family has no face with them. The order of the list does
// not matter.
juce::String chooseFaceStyle (const juce::StringArray& styles, int styleFlags);

// Styles every control inside the editor: the knobs, where a knob's value box
// sits, one font for all labels and one for all buttons, and the colours of
// value boxes, labels, text editors, buttons and tooltips.
class TorvelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    TorvelLookAndFeel();

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Font getLabelFont (juce::Label&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;

    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
};
