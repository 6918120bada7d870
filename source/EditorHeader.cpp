// The design surface: the background and the header with the badge, the
// logotype, the title between its rules and the slogan.

#include "PluginEditor.h"

#include <BinaryData.h>

namespace
{
// The badge is drawn from x 18 and is 88 wide, so it ends at 106. The logotype, title and slogan
// all start 16 units to its right.
constexpr float headerLeft = 122.0f; // the badge's right edge plus 16
// The title band runs from 122 to 330.
constexpr float titleBandWidth = 208.0f;

std::unique_ptr<juce::Drawable> loadBadge()
{
    // Reads the embedded SVG. If it does not parse, no badge is made and paint skips it.
    const auto text = BinaryData::torvelbadge_svg != nullptr
                          ? juce::String::fromUTF8 (BinaryData::torvelbadge_svg, BinaryData::torvelbadge_svgSize)
                          : juce::String();

    if (const auto svg = juce::parseXML (text))
        return juce::Drawable::createFromSVG (*svg);

    return nullptr;
}

void drawBackground (juce::Graphics& g, float w, float h)
{
    // Radial (last argument true), centred at the top middle and reaching night at 0.8 of the
    // height, with an extra stop at 0.55.
    juce::ColourGradient glow (Palette::navy, w * 0.5f, 0.0f, Palette::night, w * 0.5f, h * 0.8f, true);
    glow.addColour (0.55, juce::Colour (0xff0a2147));
    g.setGradientFill (glow);
    g.fillAll();
}

void drawAccentStrip (juce::Graphics& g, float w)
{
    // A 3-pixel strip along the top edge, blending from gold through a middle stop to sky.
    juce::ColourGradient strip (Palette::gold, 0.0f, 0.0f, Palette::sky, w, 0.0f, false);
    strip.addColour (0.5, juce::Colour (0xffff7a2a));
    g.setGradientFill (strip);
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w, 3.0f));
}

void drawLogotype (juce::Graphics& g)
{
    const auto font = makeFont (38.0f, juce::Font::bold).withExtraKerningFactor (-0.01f);

    // An attributed string lets the two words share one unwrapped line in different colours.
    juce::AttributedString logotype;
    logotype.setJustification (juce::Justification::left);
    logotype.setLineSpacing (0.0f);
    logotype.setReadingDirection (juce::AttributedString::natural);
    logotype.setWordWrap (juce::AttributedString::none);
    logotype.append ("Torvel ", font, Palette::white);
    logotype.append ("Soft", font, Palette::sky);
    logotype.draw (g, { headerLeft, 12.0f, 260.0f, 48.0f });
}

float textWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // Measures with the same font and kerning that drawTitle draws with, including whitespace, so
    // the centring matches the drawn glyphs.
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

// The product name centred in its band, with a thin rule on either side that
// stops short of it but never shrinks below a stub.
void drawTitle (juce::Graphics& g)
{
    const auto font = makeFont (13.5f, juce::Font::bold).withExtraKerningFactor (0.3f);
    const juce::String title ("GORVANDA");
    const float tw = textWidth (font, title);
    // If the title measures 100 wide: x = (208 - 100) / 2 + 122 = 176. The left rule then spans
    // 122 to 168 and the right one 284 to 330, both 46 long. A title wider than 180 leaves each
    // rule at its 6-unit stub.
    const float x = (titleBandWidth - tw) * 0.5f + headerLeft;
    constexpr float gap = 8.0f, shortestRule = 6.0f, ruleY = 68.0f;

    g.setColour (juce::Colour (0xff2f7fc4));
    g.fillRect (juce::Rectangle<float> (headerLeft, ruleY, juce::jmax (x - headerLeft - gap, shortestRule), 1.0f));
    g.fillRect (juce::Rectangle<float> (x + tw + gap, ruleY, juce::jmax (headerLeft + titleBandWidth - x - tw - gap, shortestRule), 1.0f));

    g.setColour (juce::Colour (0xff8fd0ff));
    g.setFont (font);
    g.drawSingleLineText (title, juce::roundToInt (x), 73);
}

void drawSlogan (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xffa9bbd6));
    g.setFont (makeFont (12.0f, juce::Font::italic));
    g.drawText (juce::String::fromUTF8 ("Prost! – jede Taste ein Bäuerchen in genau ihrem Ton"),
                juce::Rectangle<float> (headerLeft, 78.0f, 360.0f, 18.0f),
                juce::Justification::centredLeft, true);
}
} // namespace

//==============================================================================
GorvandaEditor::Content::Content()
    : badge (loadBadge())
{
}

void GorvandaEditor::Content::paint (juce::Graphics& g)
{
    // Painted back to front: background, accent strip, badge, then the header texts.
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    drawBackground (g, w, h);
    drawAccentStrip (g, w);

    if (badge != nullptr)
        badge->drawWithin (g, { 18.0f, 12.0f, 88.0f, 88.0f }, juce::RectanglePlacement::centred, 1.0f);

    drawLogotype (g);
    drawTitle (g);
    drawSlogan (g);
}
