// The maker's web address and the tooltip window.

#include "EditorTestSupport.h"

namespace
{
// The link is handed to the system's browser launcher, which on some systems
// goes through a shell: a plain https URL with nothing a shell would act on.
::testing::AssertionResult isPlainHttpsUrl (const juce::String& text)
{
    if (! text.startsWith ("https://"))
        return ::testing::AssertionFailure() << text << " is not https";

    // Any one of these characters fails the text, so a trailing "$(id)" fails on '$' and a space
    // inside the host name fails on ' '.
    for (const auto forbidden : { '"', '\'', ' ', '$', '`', '\\', ';', '&', '|', '<', '>', '(', ')', '\n', '\t' })
        if (text.containsChar ((juce::juce_wchar) forbidden))
            return ::testing::AssertionFailure() << text << " contains " << forbidden;

    const juce::URL url (text);

    if (! url.isWellFormed() || url.getScheme() != "https" || url.getDomain().isEmpty())
        return ::testing::AssertionFailure() << text << " is not a well-formed URL";

    // The host must be letters, digits, dots and hyphens with at least one dot, so a single-label
    // host is refused.
    if (! url.getDomain().containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-")
        || ! url.getDomain().containsChar ('.'))
        return ::testing::AssertionFailure() << url.getDomain() << " is not a host name";

    return ::testing::AssertionSuccess();
}
} // namespace

TEST (WebLink, TheMakersAddressIsAPlainHttpsUrl)
{
    EXPECT_TRUE (isPlainHttpsUrl (GORVANDA_WEBSITE));
}

TEST (WebLink, TheUrlCheckRejectsWhatAShellWouldActOn)
{
    // Each entry trips a different check above: plain http, a quote, '$', a backtick, a space, an
    // empty host and a missing scheme.
    const char* const bad[] = {
        "http://www.torvelsoft.de", "https://www.torvelsoft.de/\"; rm -rf ~", "https://www.torvelsoft.de/$(id)",
        "https://www.torvelsoft.de/`id`", "https://www.torvel soft.de", "https://", "www.torvelsoft.de",
    };

    for (auto* text : bad)
        EXPECT_FALSE (isPlainHttpsUrl (text)) << text;
}

TEST (WebLink, TheEditorLinksToTheBuiltInAddressOverTheBadgeAndLogotype)
{
    EditorHarness h;
    auto& link = h.webLink();

    EXPECT_EQ (link.getURL().toString (true), GORVANDA_WEBSITE);
    // The tooltip shows only the domain of the built-in address, not its path.
    EXPECT_EQ (link.getTooltip(), juce::URL (GORVANDA_WEBSITE).getDomain());
    // The same rectangle, x 18 to 347 and y 8 to 99, is scanned pixel by pixel in
    // TheLinkDrawsNothing.
    EXPECT_EQ (link.getBounds(), juce::Rectangle<int> (18, 8, 330, 92));
    EXPECT_EQ (link.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST (WebLink, TheLinkDrawsNothing)
{
    EditorHarness h;
    const auto before = h.snapshot();

    // Hiding the link must leave every pixel in its bounds unchanged, so the badge and logotype
    // beneath show through it.
    h.webLink().setVisible (false);
    const auto after = h.snapshot();

    for (int y = 8; y < 100; ++y)
        for (int x = 18; x < 348; ++x)
            ASSERT_EQ (before.getPixelAt (x, y), after.getPixelAt (x, y)) << x << ", " << y;
}

TEST (Tooltips, TheEditorOwnsATooltipWindowInThePalettesColours)
{
    EditorHarness h;
    auto* window = h.tooltipWindow();

    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->findColour (juce::TooltipWindow::backgroundColourId), Palette::night);
    EXPECT_EQ (window->findColour (juce::TooltipWindow::textColourId).getARGB(), 0xffcfe3ffu);
    EXPECT_EQ (window->findColour (juce::TooltipWindow::outlineColourId), Palette::steel);
}

TEST (Tooltips, AShownTipIsDrawnInNightWithPaleText)
{
    EditorHarness h;
    auto* window = h.tooltipWindow();

    ASSERT_NE (window, nullptr);
    // The point is in the editor's own coordinates, so it is converted to screen coordinates
    // before the tip is shown.
    window->displayTip (h.editor->localPointToGlobal (juce::Point<int> (300, 300)), h.knobSlider (1).getTooltip());
    ASSERT_TRUE (window->isVisible());

    const auto image = h.snapshot();
    // Only the tip's inside, 3 pixels in from each edge, is counted.
    const auto tip = window->getBounds().reduced (3);
    EXPECT_GT (countNear (image, tip, 1.0f, Palette::night, 2), tip.getWidth() * tip.getHeight() / 2);
    EXPECT_GT (countNear (image, tip, 1.0f, juce::Colour (0xffcfe3ff), 40), 20);

    window->hideTip();
}
