#include "LookAndFeel.h"

#include <array>
#include <iterator>
#include <tuple>
#include <vector>

namespace
{
// What families call their upright, normal-weight face. These words drop out
// when a bold or slant word comes in ("Book" becomes "Oblique", "Regular"
// becomes "Italic"), so they say nothing about the cut. Earlier ones are
// preferred where a family has more than one.
const char* const regularWords[] = { "Regular", "Roman", "Book", "Normal" };

// A style name taken apart into its weight, its slant and the words that make
// a cut of the family ("Condensed", "ExtraLight").
struct StyleName
{
    static constexpr int noRegularWord = (int) std::size (regularWords);

    explicit StyleName (const juce::String& styleName)
        : name (styleName)
    {
        auto words = juce::StringArray::fromTokens (name, " -", "");
        words.removeEmptyStrings();
        wordCount = words.size();

        for (const auto& word : words)
        {
            if (word.equalsIgnoreCase ("Bold"))
                flags |= juce::Font::bold;
            else if (word.equalsIgnoreCase ("Italic") || word.equalsIgnoreCase ("Oblique"))
                flags |= juce::Font::italic;
            else if (const auto rank = regularRank (word); rank >= 0)
                regularWordRank = juce::jmin (regularWordRank, rank);
            else
                cut.add (word.toLowerCase());
        }
    }

    static int regularRank (const juce::String& word)
    {
        for (int i = 0; i < (int) std::size (regularWords); ++i)
            if (word.equalsIgnoreCase (regularWords[i]))
                return i;

        return -1;
    }

    // A total order, so that no tie is left to the order the system listed
    // the faces in: fewest cut words, the preferred regular word, the shortest
    // name, then the name itself.
    bool isPlainerThan (const StyleName& other) const
    {
        const auto key = [] (const StyleName& s)
        {
            return std::make_tuple (s.cut.size(), s.regularWordRank, s.wordCount, s.name.toLowerCase(), s.name);
        };

        return key (*this) < key (other);
    }

    juce::String name;
    juce::StringArray cut;
    int flags = juce::Font::plain;
    int regularWordRank = noRegularWord;
    int wordCount = 0;
};

template <typename Predicate>
const StyleName* plainest (const std::vector<StyleName>& styles, Predicate&& accept)
{
    const StyleName* best = nullptr;

    for (const auto& style : styles)
        if (accept (style) && (best == nullptr || style.isPlainerThan (*best)))
            best = &style;

    return best;
}
} // namespace

juce::String chooseFaceStyle (const juce::StringArray& styleNames, int styleFlags)
{
    const int flags = styleFlags & (juce::Font::bold | juce::Font::italic);
    const std::vector<StyleName> styles (styleNames.begin(), styleNames.end());

    const auto* regular = plainest (styles, [] (const StyleName& s) { return s.flags == juce::Font::plain; });

    // "Italic" rather than "Book Italic" next to "Regular"; both "Oblique"
    // and "Book Oblique" would do next to "Book".
    const auto onlyWeightOrSlantDiffers = [&] (const StyleName& s)
    {
        return s.flags == flags && s.cut == regular->cut
            && (s.regularWordRank == regular->regularWordRank || s.regularWordRank == StyleName::noRegularWord);
    };

    if (regular != nullptr)
        if (const auto* sibling = plainest (styles, onlyWeightOrSlantDiffers))
            return sibling->name;

    if (const auto* any = plainest (styles, [&] (const StyleName& s) { return s.flags == flags; }))
        return any->name;

    return {};
}

namespace
{
// The system's sans-serif family with its face for each combination of bold
// and italic. The framework looks a style up by its exact name, so a family
// whose slanted face is called "Oblique" would otherwise lose its italics.
struct SansSerifFamily
{
    SansSerifFamily()
        : name (juce::Font (juce::Font::getDefaultSansSerifFontName(), 12.0f, juce::Font::plain).getTypefacePtr()->getName())
    {
        const auto available = juce::Font::findAllTypefaceStyles (name);

        for (int flags = 0; flags < (int) styles.size(); ++flags)
            styles[(size_t) flags] = chooseFaceStyle (available, flags);
    }

    juce::Font font (float height, int styleFlags) const
    {
        const auto& style = styles[(size_t) (styleFlags & (juce::Font::bold | juce::Font::italic))];

        if (style.isEmpty())
            return juce::Font (name, height, styleFlags);

        return juce::Font (name, style, height);
    }

    juce::String name;
    std::array<juce::String, 4> styles;
};
} // namespace

juce::Font makeFont (float height, int styleFlags)
{
    static const bool hasSegoe = juce::Font::findAllTypefaceNames().contains ("Segoe UI");

    if (hasSegoe)
        return juce::Font ("Segoe UI", height, styleFlags);

    static const SansSerifFamily fallback;
    return fallback.font (height, styleFlags);
}

//==============================================================================
namespace
{
const juce::Colour paleText { 0xffcfe3ff };
const juce::Colour labelText { 0xff8fd0ff };
const juce::Colour knobTrack { 0xff1d3b66 };
const juce::Colour orange { 0xffff7a2a };

// Every knob's arcs share one stroke: thick, with rounded ends.
const juce::PathStrokeType arcStroke { 5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };

struct KnobGeometry
{
    KnobGeometry (int x, int y, int width, int height)
    {
        const auto area = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (3.0f);
        centre = area.getCentre();
        radius = juce::jmin (area.getWidth(), area.getHeight()) * 0.5f;
        arcRadius = radius - 2.5f;
        bodyRadius = radius - 5.0f - 4.0f;
    }

    juce::Path arc (float fromAngle, float toAngle) const
    {
        juce::Path path;
        path.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, fromAngle, toAngle, true);
        return path;
    }

    juce::Rectangle<float> bodyBounds() const
    {
        return { centre.x - bodyRadius, centre.y - bodyRadius, 2.0f * bodyRadius, 2.0f * bodyRadius };
    }

    juce::Point<float> centre;
    float radius = 0.0f, arcRadius = 0.0f, bodyRadius = 0.0f;
};

void drawValueArc (juce::Graphics& g, const KnobGeometry& knob, float startAngle, float angle)
{
    const auto c = knob.centre;
    const auto r = knob.radius;
    g.setGradientFill (juce::ColourGradient (Palette::gold, c.x - r, c.y + r, orange, c.x + r, c.y - r, false));
    g.strokePath (knob.arc (startAngle, angle), arcStroke);
}

void drawKnobBody (juce::Graphics& g, const KnobGeometry& knob, bool highlighted)
{
    const auto c = knob.centre;
    const auto kr = knob.bodyRadius;
    g.setGradientFill (juce::ColourGradient (Palette::navy.brighter (0.25f), c.x, c.y - kr,
                                             Palette::night, c.x, c.y + kr, false));
    g.fillEllipse (knob.bodyBounds());

    g.setColour (highlighted ? Palette::sky : Palette::steel);
    g.drawEllipse (knob.bodyBounds(), 1.0f);
}

void drawKnobPointer (juce::Graphics& g, const KnobGeometry& knob, float angle)
{
    const auto kr = knob.bodyRadius;
    juce::Path pointer;
    pointer.addRoundedRectangle (-1.5f, 3.0f - kr, 3.0f, 0.55f * kr, 1.5f);

    g.setColour (Palette::white);
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (knob.centre));
}
} // namespace

//==============================================================================
TorvelLookAndFeel::TorvelLookAndFeel()
{
    setColour (juce::Slider::textBoxTextColourId, paleText);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxHighlightColourId, Palette::sky.withAlpha ((juce::uint8) 0x66));
    setColour (juce::Label::textColourId, labelText);
    setColour (juce::Label::textWhenEditingColourId, Palette::white);
    setColour (juce::TextEditor::focusedOutlineColourId, Palette::sky);
    setColour (juce::TextEditor::backgroundColourId, Palette::night);
    setColour (juce::CaretComponent::caretColourId, Palette::white);
    setColour (juce::TextButton::buttonColourId, Palette::white.withAlpha ((juce::uint8) 0x14));
    setColour (juce::TextButton::buttonOnColourId, Palette::sky);
    setColour (juce::TextButton::textColourOffId, paleText);
    setColour (juce::TextButton::textColourOnId, Palette::white);
    // The base draws every text button's outline in the combo box outline colour.
    setColour (juce::ComboBox::outlineColourId, Palette::steel);
    setColour (juce::TooltipWindow::backgroundColourId, Palette::night);
    setColour (juce::TooltipWindow::textColourId, paleText);
    setColour (juce::TooltipWindow::outlineColourId, Palette::steel);
}

juce::Font TorvelLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return makeFont (14.0f, juce::Font::bold);
}

// One font for every label, value boxes included, whatever font a label holds.
juce::Font TorvelLookAndFeel::getLabelFont (juce::Label&)
{
    return makeFont (12.5f, juce::Font::plain);
}

void TorvelLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                          juce::Slider& slider)
{
    const KnobGeometry knob (x, y, width, height);
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    g.setColour (knobTrack);
    g.strokePath (knob.arc (rotaryStartAngle, rotaryEndAngle), arcStroke);

    if (slider.isEnabled() && sliderPos > 0.001f)
        drawValueArc (g, knob, rotaryStartAngle, angle);

    drawKnobBody (g, knob, slider.isMouseOverOrDragging());
    drawKnobPointer (g, knob, angle);
}

// The value box always takes a strip of up to 20 units across the bottom,
// whatever text box size the slider itself asks for.
juce::Slider::SliderLayout TorvelLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    const int w = slider.getWidth();
    const int h = slider.getHeight();
    const int t = juce::jmin (h, 20);

    return { { 0, 0, w, h - t }, { 0, h - t, w, t } };
}
