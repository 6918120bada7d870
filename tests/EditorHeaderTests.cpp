// The painted header, probed in the rendered editor at two scales: the
// background, the accent strip, the badge, the logotype, the title with its
// rules and the slogan.

#include "EditorTestSupport.h"
#include "RowName.h"

#include <BinaryData.h>

namespace
{
const juce::Colour orange { 0xffff7a2a };
const juce::Colour ruleColour { 0xff2f7fc4 };
const juce::Colour titleColour { 0xff8fd0ff };
const juce::Colour sloganColour { 0xffa9bbd6 };
const juce::Colour badgeRim { 0xff0a2147 };

bool isWarm (juce::Colour c) { return c.getRed() > 200 && c.getBlue() < 140 && c.getGreen() > 60; }
bool isSea (juce::Colour c) { return c.getBlue() > 120 && c.getRed() < 80; }

int countWhere (const juce::Image& image, juce::Rectangle<int> designArea, float scale, bool (*test) (juce::Colour))
{
    const auto area = designArea.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer();
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += test (image.getPixelAt (x, y)) ? 1 : 0;

    return count;
}

struct Scale
{
    int width, height;
    float factor;
    const char* name;
};

const Scale scales[] = { { 980, 680, 1.0f, "DesignSize" }, { 1960, 1360, 2.0f, "Doubled" } };

class HeaderAtScale : public ::testing::TestWithParam<Scale>
{
protected:
    void SetUp() override
    {
        h.editor->setSize (GetParam().width, GetParam().height);
        image = h.snapshot();
    }

    float s() const { return GetParam().factor; }

    EditorHarness h;
    juce::Image image;
};
} // namespace

TEST_P (HeaderAtScale, BackgroundGlowsNavyAtTheTopAndFadesToNight)
{
    // Between the logotype and the button rows, and at the bottom corners
    // below the keyboard.
    EXPECT_TRUE (colourIsNear (pixelAt (image, 470, 40, s()), Palette::navy, 16));
    EXPECT_TRUE (colourIsNear (pixelAt (image, 4, 676, s()), Palette::night, 4));
    EXPECT_TRUE (colourIsNear (pixelAt (image, 200, 676, s()), Palette::night, 4));
}

TEST_P (HeaderAtScale, AccentStripRunsFromGoldOverOrangeToSky)
{
    EXPECT_TRUE (colourIsNear (pixelAt (image, 1, 1, s()), Palette::gold, 12));
    EXPECT_TRUE (colourIsNear (pixelAt (image, 490, 1, s()), orange, 12));
    EXPECT_TRUE (colourIsNear (pixelAt (image, 978, 1, s()), Palette::sky, 12));

    // Three units high, then the background.
    EXPECT_FALSE (colourIsNear (pixelAt (image, 490, 4, s()), orange, 60));
}

TEST_P (HeaderAtScale, BadgeShowsItsRingSunsetAndSea)
{
    // The badge's square is (18, 12, 88, 88); its 120-unit picture is drawn at
    // 88/120 of its size, centred on (62, 56).
    const juce::Rectangle<int> badge { 18, 12, 88, 88 };
    const float area = 88.0f * 88.0f * s() * s();

    EXPECT_GT (countWhere (image, badge, s(), isWarm), (int) (area * 0.15f));
    EXPECT_GT (countWhere (image, badge, s(), isSea), (int) (area * 0.05f));
    EXPECT_GT (countNear (image, badge, s(), Palette::white, 30), (int) (area * 0.04f));

    // The white ring at the top of the picture, the navy rim outside it.
    EXPECT_TRUE (colourIsNear (pixelAt (image, 62, 56 - 53 * 88.0f / 120.0f, s()), Palette::white, 30));
    EXPECT_TRUE (colourIsNear (pixelAt (image, 62, 56 - 56 * 88.0f / 120.0f, s()), badgeRim, 30));

    // Nothing of it leaks past its square.
    EXPECT_EQ (countWhere (image, { 108, 30, 10, 50 }, s(), isWarm), 0);
}

TEST_P (HeaderAtScale, LogotypeIsWhiteThenSky)
{
    EXPECT_GT (countNear (image, { 122, 12, 120, 48 }, s(), Palette::white, 20), (int) (200 * s() * s()));
    EXPECT_GT (countNear (image, { 230, 12, 150, 48 }, s(), Palette::sky, 20), (int) (100 * s() * s()));
    EXPECT_EQ (countNear (image, { 122, 12, 100, 48 }, s(), Palette::sky, 20), 0);
}

TEST_P (HeaderAtScale, TitleSitsBetweenTwoRules)
{
    // Rules on row 68, starting at 122 and ending at 330.
    EXPECT_TRUE (colourIsNear (pixelAt (image, 124, 68.2f, s()), ruleColour, 16));
    EXPECT_TRUE (colourIsNear (pixelAt (image, 327, 68.2f, s()), ruleColour, 16));
    EXPECT_FALSE (colourIsNear (pixelAt (image, 124, 70.5f, s()), ruleColour, 40));

    // The title's letters in the middle of the band, with no rule through them.
    EXPECT_GT (countNear (image, { 160, 60, 130, 15 }, s(), titleColour, 30), (int) (40 * s() * s()));
    EXPECT_FALSE (colourIsNear (pixelAt (image, 226, 68.2f, s()), ruleColour, 16));
}

TEST_P (HeaderAtScale, SloganIsWrittenUnderTheTitle)
{
    EXPECT_GT (countNear (image, { 122, 78, 280, 18 }, s(), sloganColour, 30), (int) (60 * s() * s()));
}

// The slogan's right end, found in the picture, tells the regular-width
// slanted face from a condensed one, which ends about a tenth earlier.
TEST_P (HeaderAtScale, SloganIsSetInTheRegularWidthSlantedFace)
{
    const auto slogan = utf8 ("Prost! \xe2\x80\x93 jede Taste ein B\xc3\xa4uerchen in genau ihrem Ton");
    const float width = makeFont (12.0f, juce::Font::plain).getStringWidthFloat (slogan);
    const auto band = juce::Rectangle<float> (122.0f, 80.0f, 400.0f, 14.0f) * s();
    int rightmost = -1;

    for (int y = (int) band.getY(); y < (int) band.getBottom(); ++y)
        for (int x = (int) band.getX(); x < (int) band.getRight(); ++x)
            if (image.getPixelAt (x, y).getRed() > 100)
                rightmost = juce::jmax (rightmost, x);

    ASSERT_GE (rightmost, 0);
    EXPECT_NEAR ((float) (rightmost + 1) / s(), 122.0f + width, 0.03f * width);
}

INSTANTIATE_TEST_SUITE_P (TwoScales, HeaderAtScale, ::testing::ValuesIn (scales), rowName<Scale>);

TEST (EditorHeader, BadgeIsParsedAndFillsItsViewBox)
{
    EditorHarness h;
    auto& badge = h.content().badge;

    ASSERT_NE (badge, nullptr);
    EXPECT_EQ (badge->getDrawableBounds(), juce::Rectangle<float> (0.0f, 0.0f, 120.0f, 120.0f));
}

TEST (EditorHeader, BadgeSourceIsUtf8Svg)
{
    const auto text = juce::String::fromUTF8 (BinaryData::torvelbadge_svg, BinaryData::torvelbadge_svgSize);
    const auto svg = juce::parseXML (text);

    ASSERT_NE (svg, nullptr);
    EXPECT_TRUE (svg->hasTagName ("svg"));
    EXPECT_EQ (svg->getStringAttribute ("viewBox"), "0 0 120 120");
}

TEST (EditorHeader, WithoutABadgeEverythingElseStaysInPlace)
{
    EditorHarness h;
    const auto withBadge = h.snapshot();

    h.content().badge.reset();
    h.content().repaint();
    const auto without = h.snapshot();

    EXPECT_EQ (countWhere (without, { 18, 12, 88, 88 }, 1.0f, isWarm), 0);

    // Right of the badge everything is the same pixel for pixel.
    for (int y = 0; y < 110; ++y)
        for (int x = 110; x < 980; ++x)
            ASSERT_EQ (without.getPixelAt (x, y), withBadge.getPixelAt (x, y)) << x << ", " << y;
}
