#include "PluginEditor.h"

#include "Parameters.h"

namespace
{
// The maker's site is fixed at build time; nothing at run time may change it.
const juce::URL& website()
{
    static const juce::URL url { GORVANDA_WEBSITE };
    return url;
}

constexpr int lowestKey = 24;
constexpr int highestKey = 96;
constexpr int whiteKeysShown = 43; // among the notes 24 to 96
constexpr int keyboardWidth = 948;

// Rectangles in design units.
const juce::Rectangle<int> webLinkArea { 18, 8, 330, 92 };
const juce::Rectangle<int> barCounterArea { 16, 110, 948, 226 };
const juce::Rectangle<int> keyboardArea { 16, 480, keyboardWidth, 186 };
const juce::Rectangle<int> modeDescriptionArea { 402, 78, 560, 20 };
const juce::Rectangle<int> playLabelArea { 512, 10, 60, 28 };
const juce::Rectangle<int> typeLabelArea { 512, 42, 60, 28 };

juce::Rectangle<int> modeButtonArea (int k) { return { 578 + 192 * k, 10, 192, 28 }; }
juce::Rectangle<int> typeButtonArea (int i) { return { 578 + 96 * i, 42, 96, 28 }; }
juce::Rectangle<int> knobLabelArea (int i) { return { 16 + 94 * i, 344, 94, 18 }; }
juce::Rectangle<int> knobSliderArea (int i) { return { 24 + 94 * i, 362, 78, 106 }; }

// Whole pixels inside a rectangle, so that a partly covered edge pixel still
// counts as bare.
juce::Rectangle<int> wholePixelsWithin (juce::Rectangle<float> area)
{
    return juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (area.getX()), (int) std::ceil (area.getY()),
                                                     (int) std::floor (area.getRight()), (int) std::floor (area.getBottom()));
}
} // namespace

//==============================================================================
GorvandaEditor::GorvandaEditor (GorvandaProcessor& p)
    : AudioProcessorEditor (p),
      audioProcessor (p),
      webLink (juce::String(), website()),
      barCounter (p.keyboardState,
                  p.apvts.getRawParameterValue (ParamIds::type),
                  p.apvts.getRawParameterValue (ParamIds::vowel)),
      keyboard (p.keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard)
{
    setLookAndFeel (&lookAndFeel);
    setOpaque (true);

    addAndMakeVisible (content);
    content.addAndMakeVisible (barCounter);

    setupWebLink();
    setupTypeSelector();
    setupKnobs();
    setupModeSelector();
    setupKeyboard();

    content.sendLookAndFeelChange();
    setupSizing();
}

GorvandaEditor::~GorvandaEditor()
{
    setLookAndFeel (nullptr);
}

// A transparent click area over the badge and the logotype. Its address is
// given at construction: setURL would copy-assign the URL, whose empty post
// data the framework then copies with memcpy from a null pointer.
void GorvandaEditor::setupWebLink()
{
    webLink.setTooltip (website().getDomain());
    webLink.setTitle ("Torvel Soft Website");
    content.addAndMakeVisible (webLink);
}

void GorvandaEditor::setupKeyboard()
{
    keyboard.setAvailableRange (lowestKey, highestKey);
    keyboard.setOctaveForMiddleC (4);
    keyboard.setScrollButtonsVisible (false);
    keyboard.setKeyPressBaseOctave (4);

    keyboard.setColour (juce::MidiKeyboardComponent::whiteNoteColourId, juce::Colour (0xfff4f8ff));
    keyboard.setColour (juce::MidiKeyboardComponent::blackNoteColourId, juce::Colour (0xff030a18));
    keyboard.setColour (juce::MidiKeyboardComponent::keySeparatorLineColourId, Palette::steel.withAlpha (0.55f));
    keyboard.setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, Palette::sky.withAlpha (0.35f));
    keyboard.setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, juce::Colour (0xffff7a2a));
    keyboard.setColour (juce::MidiKeyboardComponent::textLabelColourId, Palette::navy);
    keyboard.setColour (juce::MidiKeyboardComponent::shadowColourId, Palette::black.withAlpha (0.35f));
    keyboard.setColour (juce::KeyboardComponentBase::upDownButtonBackgroundColourId, juce::Colour (0xff0a2147));

    content.addAndMakeVisible (keyboard);
}

void GorvandaEditor::setupSizing()
{
    setResizable (true, true);
    setResizeLimits (designWidth * 3 / 4, designHeight * 3 / 4, designWidth * 2, designHeight * 2);
    getConstrainer()->setFixedAspectRatio ((double) designWidth / (double) designHeight);
    setSize (designWidth, designHeight);
}

//==============================================================================
// The content covers everything at the design ratio. A host that forces
// another ratio leaves a strip below or beside it, filled here.
void GorvandaEditor::paint (juce::Graphics& g)
{
    juce::RectangleList<int> bare (getLocalBounds());
    bare.subtract (wholePixelsWithin (content.getBounds().toFloat().transformedBy (content.getTransform())));

    g.setColour (Palette::night);
    g.fillRectList (bare);
}

void GorvandaEditor::resized()
{
    content.setBounds (0, 0, designWidth, designHeight);

    // A host may size the window to nothing. A scale of zero has no inverse,
    // which the framework needs to paint the content and to find the mouse in
    // it, so the content never shrinks below a pixel's width.
    const auto width = juce::jmax (getWidth(), 1);
    content.setTransform (juce::AffineTransform::scale ((float) width / (float) designWidth));

    webLink.setBounds (webLinkArea);
    playLabel.setBounds (playLabelArea);

    for (size_t k = 0; k < modeButtons.size(); ++k)
        modeButtons[k].setBounds (modeButtonArea ((int) k));

    typeLabel.setBounds (typeLabelArea);

    for (size_t i = 0; i < typeButtons.size(); ++i)
        typeButtons[i].setBounds (typeButtonArea ((int) i));

    modeDescription.setBounds (modeDescriptionArea);
    barCounter.setBounds (barCounterArea);

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        knobs[i].label.setBounds (knobLabelArea ((int) i));
        knobs[i].slider.setBounds (knobSliderArea ((int) i));
    }

    keyboard.setBounds (keyboardArea);
    // The white keys fill the keyboard's width exactly, so it never scrolls.
    keyboard.setKeyWidth ((float) keyboardWidth / (float) whiteKeysShown);
}
