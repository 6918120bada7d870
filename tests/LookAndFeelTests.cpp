// The palette, the fonts and the look-and-feel that styles the controls.

#include "EditorTestSupport.h"

#include <algorithm>
#include <random>

namespace
{
// One entry of the look-and-feel's colour table: a colour id and the ARGB value it must return.
struct ColourCase
{
    int id;
    juce::uint32 argb;
};

// Two tests check this same table, one on the look-and-feel directly and one through the editor's
// components.
const ColourCase lookAndFeelColours[] = {
    { juce::Slider::textBoxTextColourId, 0xffcfe3ff },
    { juce::Slider::textBoxOutlineColourId, 0x00000000 },
    { juce::Slider::textBoxBackgroundColourId, 0x00000000 },
    { juce::Slider::textBoxHighlightColourId, 0x662aa7ff },
    { juce::Label::textColourId, 0xff8fd0ff },
    { juce::Label::textWhenEditingColourId, 0xffffffff },
    { juce::TextEditor::focusedOutlineColourId, 0xff2aa7ff },
    { juce::TextEditor::backgroundColourId, 0xff061430 },
    { juce::CaretComponent::caretColourId, 0xffffffff },
    { juce::TextButton::buttonColourId, 0x14ffffff },
    { juce::TextButton::buttonOnColourId, 0xff2aa7ff },
    { juce::TextButton::textColourOffId, 0xffcfe3ff },
    { juce::TextButton::textColourOnId, 0xffffffff },
    { juce::ComboBox::outlineColourId, 0xff2f5f9e },
    { juce::TooltipWindow::backgroundColourId, 0xff061430 },
    { juce::TooltipWindow::textColourId, 0xffcfe3ff },
    { juce::TooltipWindow::outlineColourId, 0xff2f5f9e },
};

juce::Image renderKnob (juce::Slider& slider, TorvelLookAndFeel& lookAndFeel, float proportion)
{
    // An ARGB image cleared to transparent, the same 78 by 86 as a knob's bounds in the slider
    // layout.
    juce::Image image (juce::Image::ARGB, 78, 86, true);
    juce::Graphics g (image);
    // A rotary range from 1.25π to 2.75π sweeps 1.5π, i.e. 270 degrees, so proportion 0 and 1 sit
    // symmetrically about straight up.
    lookAndFeel.drawRotarySlider (g, 0, 0, 78, 86, proportion, juce::MathConstants<float>::pi * 1.25f,
                                  juce::MathConstants<float>::pi * 2.75f, slider);
    return image;
}

// Pixels near the value arc's colours, in the lower left of the knob where
// the arc begins.
int valueArcPixels (const juce::Image& knob)
{
    // The region spans x 0 to 30 and y 43 to 86, the lower-left part of the knob below its centre
    // row.
    return countNear (knob, { 0, 43, 30, 43 }, 1.0f, Palette::gold, 30);
}
} // namespace

TEST (Palette, HoldsTheSevenColours)
{
    const std::pair<juce::Colour, juce::uint32> cases[] = {
        { Palette::navy, 0xff12386e }, { Palette::sky, 0xff2aa7ff }, { Palette::night, 0xff061430 },
        { Palette::gold, 0xffffcf3f }, { Palette::white, 0xffffffff }, { Palette::black, 0xff000000 },
        { Palette::steel, 0xff2f5f9e },
    };

    // Each palette colour must match its expected ARGB value exactly.
    for (const auto& [colour, argb] : cases)
        EXPECT_EQ (colour.getARGB(), argb);
}

TEST (LookAndFeel, SetsItsColourTable)
{
    TorvelLookAndFeel lookAndFeel;

    // std::hex makes a failing id print in hexadecimal.
    for (const auto& c : lookAndFeelColours)
        EXPECT_EQ (lookAndFeel.findColour (c.id).getARGB(), c.argb) << std::hex << c.id;
}

TEST (LookAndFeel, EveryControlInTheEditorSeesItsColours)
{
    EditorHarness h;
    // One knob, two kinds of button, the content and the editor itself. findColour falls back
    // through parents to the look-and-feel, so every one must report the table's values.
    juce::Component* components[] = { &h.knobSlider (3), &h.typeButton (1), &h.modeButton (0), &h.content(), h.editor.get() };

    for (auto* component : components)
        for (const auto& c : lookAndFeelColours)
            EXPECT_EQ (component->findColour (c.id).getARGB(), c.argb) << std::hex << c.id;

    // The keyboard is checked only for its look-and-feel type, not against the colour table.
    EXPECT_TRUE (dynamic_cast<TorvelLookAndFeel*> (&h.keyboard().getLookAndFeel()) != nullptr);
}

TEST (LookAndFeel, MakeFontKeepsHeightAndStyle)
{
    struct Case
    {
        float height;
        int style;
    };

    const Case cases[] = {
        { 12.5f, juce::Font::plain }, { 14.0f, juce::Font::bold }, { 12.0f, juce::Font::italic },
        { 13.5f, juce::Font::bold }, { 20.0f, juce::Font::bold | juce::Font::italic },
    };

    for (const auto& c : cases)
    {
        const auto font = makeFont (c.height, c.style);
        EXPECT_FLOAT_EQ (font.getHeight(), c.height);
        EXPECT_EQ (font.isBold(), (c.style & juce::Font::bold) != 0) << c.style;
        EXPECT_EQ (font.isItalic(), (c.style & juce::Font::italic) != 0) << c.style;
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.0f);
        // makeFont must add no kerning and no horizontal stretch, whatever the style.
        EXPECT_FLOAT_EQ (font.getHorizontalScale(), 1.0f);

        // The face really drawn carries the style too, not the family's plain one.
        EXPECT_EQ (juce::Font (font.getTypefacePtr()).isItalic(), (c.style & juce::Font::italic) != 0) << c.style;
        EXPECT_EQ (juce::Font (font.getTypefacePtr()).isBold(), (c.style & juce::Font::bold) != 0) << c.style;
    }
}

TEST (LookAndFeel, FaceStyleChoiceKeepsTheRegularFacesCut)
{
    struct Case
    {
        const char* styles; // as the system lists them, comma-separated
        const char* plain;
        const char* bold;
        const char* italic;
        const char* boldItalic;
    };

    // Each row lists the faces the system reports and the face expected for plain, bold, italic
    // and bold-italic; an empty string means no face fits. The last row has no faces at all.
    const Case cases[] = {
        // DejaVu Sans with fonts-dejavu-extra, in the order the framework lists it.
        { "Book,Bold,Bold Oblique,Condensed Bold,Condensed Bold Oblique,Condensed,Condensed Oblique,ExtraLight,Oblique",
          "Book", "Bold", "Oblique", "Bold Oblique" },
        // DejaVu Sans with fonts-dejavu-core alone.
        { "Book,Bold", "Book", "Bold", "", "" },
        { "Regular,Italic,Bold,Bold Italic,Condensed Italic,Light,Light Italic", "Regular", "Bold", "Italic", "Bold Italic" },
        { "Regular,Book Italic,Italic,Bold-Italic,Bold", "Regular", "Bold", "Italic", "Bold-Italic" },
        { "Book,Regular,Book Italic", "Regular", "", "Book Italic", "" },
        // No sibling of the regular face: the plainest face with the style.
        { "Book,Light Oblique,Condensed Oblique,Bold", "Book", "Bold", "Condensed Oblique", "" },
        // A family whose upright face is itself a cut keeps to that cut.
        { "Condensed,Oblique,Condensed Oblique,Condensed Bold", "Condensed", "Condensed Bold", "Condensed Oblique", "" },
        { "Regular,Oblique,Italic", "Regular", "", "Italic", "" },
        { "", "", "", "", "" },
    };

    for (const auto& c : cases)
    {
        // Splits on commas with no quote characters; removing empty strings turns the empty row
        // into an empty array instead of one empty token.
        auto styles = juce::StringArray::fromTokens (c.styles, ",", "");
        styles.removeEmptyStrings();
        const std::pair<int, const char*> expected[] = {
            { juce::Font::plain, c.plain },
            { juce::Font::bold, c.bold },
            { juce::Font::italic, c.italic },
            { juce::Font::bold | juce::Font::italic, c.boldItalic },
        };

        // The same face whatever order the system lists them in.
        std::vector<juce::StringArray> orders;

        // jmax keeps one pass for an empty list. For n faces this gives n rotations plus their
        // reversals, 2n orders; for the nine-face row, 18.
        for (int shift = 0; shift < juce::jmax (1, styles.size()); ++shift)
        {
            auto rotated = styles;
            std::rotate (rotated.begin(), rotated.begin() + shift, rotated.end());
            orders.push_back (rotated);
            std::reverse (rotated.begin(), rotated.end());
            orders.push_back (rotated);
        }

        // A fixed seed makes the 20 shuffles the same on every run, so a failure can be
        // reproduced.
        std::mt19937 random (7);

        for (int i = 0; i < 20; ++i)
        {
            auto shuffled = styles;
            std::shuffle (shuffled.begin(), shuffled.end(), random);
            orders.push_back (shuffled);
        }

        // For the nine-face row this is 38 orders times 4 flag sets, 152 checks.
        for (const auto& order : orders)
            for (const auto& [flags, style] : expected)
                EXPECT_EQ (chooseFaceStyle (order, flags), juce::String (style))
                    << "flags " << flags << " from " << order.joinIntoString (",");

        // Only the bold and italic flags matter.
        EXPECT_EQ (chooseFaceStyle (styles, juce::Font::italic | juce::Font::underlined), juce::String (c.italic));
    }
}

TEST (LookAndFeel, SlantedFontsAreTheRegularWidthFaces)
{
    // The family and face list come from the system, so the results depend on the fonts installed.
    const auto family = makeFont (12.0f, juce::Font::plain).getTypefacePtr()->getName();
    const auto styles = juce::Font::findAllTypefaceStyles (family);
    const auto text = utf8 ("Prost! \xe2\x80\x93 jede Taste ein B\xc3\xa4uerchen in genau ihrem Ton");

    for (const int flags : { (int) juce::Font::italic, juce::Font::bold | juce::Font::italic })
    {
        // Where the family has no such face (fonts-dejavu-core alone) there is
        // no width to keep.
        const auto chosen = chooseFaceStyle (styles, flags);

        if (chosen.isEmpty())
            continue;

        const auto slanted = makeFont (12.0f, flags);
        // Clearing only the italic flag compares each slanted font with the upright face of the
        // same weight.
        const auto upright = makeFont (12.0f, flags & ~juce::Font::italic);
        const auto face = slanted.getTypefacePtr()->getStyle();

        EXPECT_EQ (face, chosen) << flags;
        EXPECT_FALSE (face.containsIgnoreCase ("Condensed")) << face;
        // The slanted text must stay within 2% of the upright width; an upright width of 200
        // allows ±4.
        EXPECT_NEAR (slanted.getStringWidthFloat (text), upright.getStringWidthFloat (text),
                     0.02f * upright.getStringWidthFloat (text))
            << face;
    }

    // DejaVu Sans, as the tests pin it, also ships condensed obliques.
    if (styles.contains ("Oblique"))
    {
        EXPECT_EQ (makeFont (12.0f, juce::Font::italic).getTypefacePtr()->getStyle(), juce::String ("Oblique"));
    }

    if (styles.contains ("Bold Oblique"))
    {
        EXPECT_EQ (makeFont (12.0f, juce::Font::bold | juce::Font::italic).getTypefacePtr()->getStyle(), juce::String ("Bold Oblique"));
    }
}

TEST (LookAndFeel, OneFontForAllLabelsAndOneForAllButtons)
{
    EditorHarness h;
    // A reference dynamic_cast throws std::bad_cast if the editor uses another look-and-feel.
    auto& lookAndFeel = dynamic_cast<TorvelLookAndFeel&> (h.editor->getLookAndFeel());

    // Labels hold different fonts (see the next test), yet getLabelFont returns the same 12.5
    // plain font for each one.
    for (auto* label : { &h.typeLabel(), &h.playLabel(), &h.knobLabel (4), &h.modeDescription() })
    {
        const auto font = lookAndFeel.getLabelFont (*label);
        EXPECT_EQ (font, makeFont (12.5f, juce::Font::plain));
    }

    // The button font ignores the height passed in: 10, 28 and 60 all give 14 bold.
    for (auto* button : { &h.typeButton (0), &h.modeButton (1) })
        for (int height : { 10, 28, 60 })
            EXPECT_EQ (lookAndFeel.getTextButtonFont (*button, height), makeFont (14.0f, juce::Font::bold));
}

TEST (LookAndFeel, LabelsHoldTheirOwnFontsUnderneath)
{
    EditorHarness h;

    // The look-and-feel's label font does not overwrite these stored fonts; the type and play
    // labels also keep extra kerning.
    EXPECT_EQ (h.typeLabel().getFont(), makeFont (12.0f, juce::Font::bold).withExtraKerningFactor (0.3f));
    EXPECT_EQ (h.playLabel().getFont(), makeFont (12.0f, juce::Font::bold).withExtraKerningFactor (0.3f));
    EXPECT_EQ (h.knobLabel (2).getFont(), makeFont (13.0f, juce::Font::bold));
    EXPECT_EQ (h.modeDescription().getFont(), makeFont (10.5f, juce::Font::plain));
}

TEST (LookAndFeel, TheValueBoxTakesABottomStripOfUpToTwentyUnits)
{
    TorvelLookAndFeel lookAndFeel;

    struct Case
    {
        int width, height;
        juce::Rectangle<int> knob, box;
    };

    // The box height is the slider height capped at 20 and the knob takes what is left: 106 gives
    // 86 and 20, 20 leaves the knob no height, 12 gives a 12-high box.
    const Case cases[] = {
        { 78, 106, { 0, 0, 78, 86 }, { 0, 86, 78, 20 } },
        { 50, 20, { 0, 0, 50, 0 }, { 0, 0, 50, 20 } },
        { 40, 12, { 0, 0, 40, 0 }, { 0, 0, 40, 12 } },
    };

    for (const auto& c : cases)
    {
        juce::Slider slider;
        // The requested 88 by 18 box does not decide the result; the expected boxes span the
        // slider's full width at up to 20 high.
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 88, 18);
        slider.setSize (c.width, c.height);
        const auto layout = lookAndFeel.getSliderLayout (slider);

        EXPECT_EQ (layout.sliderBounds, c.knob);
        EXPECT_EQ (layout.textBoxBounds, c.box);
    }
}

TEST (LookAndFeel, KnobValueBoxSitsUnderTheKnob)
{
    EditorHarness h;

    // Each of the ten knobs' value boxes must land at the first layout case's strip, 86 down and
    // 20 high.
    for (int i = 0; i < 10; ++i)
    {
        for (auto* child : h.knobSlider (i).getChildren())
        {
            if (dynamic_cast<juce::Label*> (child) != nullptr)
            {
                EXPECT_EQ (child->getBounds(), juce::Rectangle<int> (0, 86, 78, 20));
            }
        }
    }
}

TEST (LookAndFeel, KnobDrawsItsValueArcOnlyWhenEnabledAndAboveMinimum)
{
    TorvelLookAndFeel lookAndFeel;
    juce::Slider slider;

    struct Case
    {
        bool enabled;
        float proportion;
        bool arc;
    };

    // Proportion 0.001 is too small to draw an arc, and a disabled slider draws none at any value.
    const Case cases[] = {
        { true, 0.6f, true }, { true, 0.001f, false }, { true, 0.0f, false }, { false, 0.6f, false },
    };

    for (const auto& c : cases)
    {
        // The same slider is reused; only its enabled state changes between cases.
        slider.setEnabled (c.enabled);
        const auto image = renderKnob (slider, lookAndFeel, c.proportion);

        // More than 10 matching pixels in the lower-left region counts as an arc.
        EXPECT_EQ (valueArcPixels (image) > 10, c.arc) << c.enabled << " " << c.proportion;

        // Track, body and pointer are always there.
        EXPECT_GT (countNear (image, { 0, 0, 78, 86 }, 1.0f, juce::Colour (0xff1d3b66), 6), 50);
        EXPECT_GT (countNear (image, { 0, 0, 78, 86 }, 1.0f, Palette::white, 10), 10);
    }
}

TEST (LookAndFeel, KnobPointerFollowsTheValue)
{
    TorvelLookAndFeel lookAndFeel;
    juce::Slider slider;

    struct Case
    {
        float proportion;
        juce::Rectangle<int> pointerArea;
    };

    // Centre (39, 43), body radius 27: at 0.5 the pointer points up, at 0 to
    // the lower left, at 1 to the lower right.
    const Case cases[] = {
        { 0.5f, { 36, 18, 6, 12 } },
        { 0.0f, { 20, 48, 10, 10 } },
        { 1.0f, { 48, 48, 10, 10 } },
    };

    // More than four near-white pixels inside the expected area shows the pointer is drawn there.
    for (const auto& c : cases)
        EXPECT_GT (countNear (renderKnob (slider, lookAndFeel, c.proportion), c.pointerArea, 1.0f, Palette::white, 40), 4)
            << c.proportion;
}
