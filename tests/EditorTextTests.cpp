// Every text the editor shows: row labels, button captions, knob names, value
// texts and tooltips, compared code point by code point.

#include "EditorTestSupport.h"

namespace
{
// One caption and one tooltip, compared after decoding with utf8.
struct ExpectedText
{
    const char* caption;
    const char* tooltip;
};

// These are in child order, so entry i belongs to typeButton (i). The mode and knob tables follow
// the same rule.
const ExpectedText typeTexts[] = {
    { "Bierbass", "Satt und tonal: der Klassiker zum Melodienspielen" },
    { "Knurrer", "Rau und knarrend, mit rollendem R" },
    { "Blubberer", "Gluckernd vor lauter Kohlens\xc3\xa4ure" },
    { "Hickser", "Sto\xc3\x9fweise: hick, hick, hick" },
};

const ExpectedText modeTexts[] = {
    { "Halten", "Wie eine Orgel: klingt, solange die Taste gedr\xc3\xbc" "ckt ist" },
    { "Einmalig", "Wie nach einem gro\xc3\x9f" "en Schluck: einmal ansto\xc3\x9f" "en, der Rest kommt von allein" },
};

const ExpectedText knobTexts[] = {
    { "Druck", "Wie kr\xc3\xa4" "ftig es hochkommt: Lautst\xc3\xa4rke, Helligkeit und Anrollen" },
    { "L\xc3\xa4nge", "Wie lange die Luft reicht. Ganz rechts: endlos, solange die Taste gehalten wird" },
    { "Rauheit", "Heiserkeit, Knarren und rollendes R" },
    { "Kohlens\xc3\xa4ure", "Gluckern, Blasen und Prickeln" },
    { "Vokal", "Mundform: U, O, \xc3\x96, A oder \xc3\x84" },
    { "Aufrei\xc3\x9f" "en", "Der Mund geht w\xc3\xa4hrend des R\xc3\xbclpsers auf: aus \xe2\x80\x9e\xc3\x96\xc3\xb6\xc3\xb6\xe2\x80\x9c wird \xe2\x80\x9e\xc3\x96\xc3\xb6\xc3\xb6" "aaah\xe2\x80\x9c" },
    { "Kehle", "Rachengr\xc3\xb6\xc3\x9f" "e: von eng und nasal bis weit und hohl" },
    { "Ausklang", "L\xc3\xa4nge des Ausklangs beim Loslassen" },
    { "Keller", "Hall eines gew\xc3\xb6lbten Bierkellers" },
    { "Lautst\xc3\xa4rke", "Ausgangspegel" },
};

// The mode description at mode 0; einmaligDescription below is the one at mode 1.
const char* const haltenDescription = "Halten: t\xc3\xb6nt, solange die Taste gedr\xc3\xbc" "ckt ist \xe2\x80\x93 h\xc3\xb6" "chstens so lange wie die L\xc3\xa4nge";
const char* const einmaligDescription = "Einmalig: jeder Anschlag spielt die volle L\xc3\xa4nge, egal wie kurz die Taste gedr\xc3\xbc" "ckt wird";

// Equal code points, reported with the first difference.
::testing::AssertionResult sameCodePoints (const juce::String& actual, const juce::String& expected)
{
    auto a = actual.getCharPointer();
    auto e = expected.getCharPointer();

    for (int i = 0;; ++i)
    {
        const auto ca = a.getAndAdvance();
        const auto ce = e.getAndAdvance();

        if (ca != ce)
            return ::testing::AssertionFailure() << "\"" << actual << "\" differs from \"" << expected
                                                 << "\" at code point " << i << ": U+" << juce::String::toHexString ((int) ca)
                                                 << " instead of U+" << juce::String::toHexString ((int) ce);

        // Only reached when both code points are equal, so zero here means both strings ended
        // together.
        if (ca == 0)
            return ::testing::AssertionSuccess();
    }
}
} // namespace

// indexOfChar and length count code points. A multibyte sequence escaped wrongly would shift these
// indices or change the length, which shows up before any comparison with the editor.
TEST (EditorTexts, TheExpectedTextsHoldTheirGermanLetters)
{
    // The tables above are hand-escaped UTF-8: check a few code points directly.
    EXPECT_EQ (utf8 (haltenDescription).indexOfChar (0x2013), 45);
    EXPECT_EQ (utf8 (knobTexts[5].tooltip).indexOfChar (0x201e), 44);
    EXPECT_EQ (utf8 (knobTexts[5].tooltip).indexOfChar (0x201c), 48);
    EXPECT_EQ (utf8 (knobTexts[5].caption).indexOfChar (0x00df), 6);
    EXPECT_EQ (utf8 (knobTexts[9].caption).length(), 10);
}

TEST (EditorTexts, RowLabelsReadTypAndSpiel)
{
    EditorHarness h;

    EXPECT_EQ (h.typeLabel().getText(), "TYP");
    EXPECT_EQ (h.playLabel().getText(), "SPIEL");

    // Both row labels are right-aligned against the button rows that start at x 578.
    for (auto* label : { &h.typeLabel(), &h.playLabel() })
        EXPECT_EQ (label->getJustificationType(), juce::Justification::centredRight);
}

TEST (EditorTexts, TypeButtonsCarryTheTypeNamesAndTooltips)
{
    EditorHarness h;

    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_TRUE (sameCodePoints (h.typeButton (i).getButtonText(), utf8 (typeTexts[i].caption)));
        EXPECT_TRUE (sameCodePoints (h.typeButton (i).getTooltip(), utf8 (typeTexts[i].tooltip)));
    }
}

TEST (EditorTexts, ModeButtonsCarryTheModeNamesAndTooltips)
{
    EditorHarness h;

    for (int k = 0; k < 2; ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_TRUE (sameCodePoints (h.modeButton (k).getButtonText(), utf8 (modeTexts[k].caption)));
        EXPECT_TRUE (sameCodePoints (h.modeButton (k).getTooltip(), utf8 (modeTexts[k].tooltip)));
    }
}

// Ends connect inward only, and middle buttons connect on both sides, so each row draws as one bar
// with a single rounded outline.
TEST (EditorTexts, ButtonRowsJoinIntoSegmentedBars)
{
    EditorHarness h;
    constexpr int left = juce::Button::ConnectedOnLeft, right = juce::Button::ConnectedOnRight;

    const int typeEdges[] = { right, left | right, left | right, left };
    const int modeEdges[] = { right, left };

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (h.typeButton (i).getConnectedEdgeFlags(), typeEdges[i]) << i;

    for (int k = 0; k < 2; ++k)
        EXPECT_EQ (h.modeButton (k).getConnectedEdgeFlags(), modeEdges[k]) << k;
}

// Checks the label under each knob and the tooltip on its slider, not on the label.
TEST (EditorTexts, KnobsCarryTheirNamesAndTooltips)
{
    EditorHarness h;

    for (int i = 0; i < 10; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_TRUE (sameCodePoints (h.knobLabel (i).getText(), utf8 (knobTexts[i].caption)));
        EXPECT_EQ (h.knobLabel (i).getJustificationType(), juce::Justification::centred);
        EXPECT_TRUE (sameCodePoints (h.knobSlider (i).getTooltip(), utf8 (knobTexts[i].tooltip)));
    }
}

TEST (EditorTexts, ModeDescriptionFollowsTheMode)
{
    EditorHarness h;

    EXPECT_TRUE (sameCodePoints (h.modeDescription().getText(), utf8 (haltenDescription)));
    // The same colour as the slogan in the header.
    EXPECT_EQ (h.modeDescription().findColour (juce::Label::textColourId).getARGB(), 0xffa9bbd6u);
    EXPECT_EQ (h.modeDescription().getJustificationType(), juce::Justification::centredRight);

    // Setting mode to 1 and then back to 0 shows that the text follows the parameter in both
    // directions, not just once.
    h.host.setParameter (ParamIds::mode, 1.0f);
    EXPECT_TRUE (sameCodePoints (h.modeDescription().getText(), utf8 (einmaligDescription)));

    h.host.setParameter (ParamIds::mode, 0.0f);
    EXPECT_TRUE (sameCodePoints (h.modeDescription().getText(), utf8 (haltenDescription)));
}

TEST (EditorTexts, WebLinkShowsNothingAndNamesTheSite)
{
    EditorHarness h;
    auto& link = h.webLink();

    EXPECT_TRUE (link.getButtonText().isEmpty());
    EXPECT_EQ (link.getTooltip(), "www.torvelsoft.de");
    EXPECT_EQ (link.getTitle(), "Torvel Soft Website");
    // The link target comes from the GORVANDA_WEBSITE build definition, so the test follows
    // whatever the build sets.
    EXPECT_EQ (link.getURL().toString (false), GORVANDA_WEBSITE);
}

TEST (EditorTexts, KnobValueBoxesShowTheParametersValueTexts)
{
    EditorHarness h;

    struct Case
    {
        const char* id;
        int knob;
        float value;
        const char* text;
    };

    // These show each parameter's own format. Length 0.2 reads in milliseconds, release 2.0 keeps
    // two decimals ("2.00 s") where length 2.5 keeps one, and throat and vowel map values to words
    // or letters.
    const Case cases[] = {
        { ParamIds::pressure, 0, 0.6f, "60 %" },
        { ParamIds::length, 1, 2.5f, "2.5 s" },
        { ParamIds::length, 1, 0.2f, "200 ms" },
        { ParamIds::length, 1, 8.0f, "endlos" },
        { ParamIds::roughness, 2, 0.35f, "35 %" },
        { ParamIds::fizz, 3, 0.3f, "30 %" },
        { ParamIds::vowel, 4, 0.5f, "\xc3\x96" },
        { ParamIds::vowel, 4, 1.0f, "\xc3\x84" },
        { ParamIds::opening, 5, 0.4f, "40 %" },
        { ParamIds::throat, 6, 0.0f, "Normal" },
        { ParamIds::throat, 6, -1.0f, "Eng" },
        { ParamIds::release, 7, 0.2f, "200 ms" },
        { ParamIds::release, 7, 2.0f, "2.00 s" },
        { ParamIds::cellar, 8, 0.2f, "20 %" },
        { ParamIds::gain, 9, 0.0f, "0.0 dB" },
        { ParamIds::gain, 9, -24.0f, "-24.0 dB" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // Each case sets only its own parameter, so earlier cases leave the other knobs changed.
        // knobValueText reads only the knob under test.
        h.host.setParameter (c.id, c.value);
        EXPECT_TRUE (sameCodePoints (h.knobValueText (c.knob), utf8 (c.text)));
    }
}

TEST (EditorTexts, DefaultKnobValueTexts)
{
    EditorHarness h;
    // Listed in knob order. Each equals the first case for that knob in the value-text test above.
    const char* const defaults[] = { "60 %", "2.5 s", "35 %", "30 %", "\xc3\x96", "40 %", "Normal", "200 ms", "20 %", "0.0 dB" };

    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE (sameCodePoints (h.knobValueText (i), utf8 (defaults[i]))) << i;
}
