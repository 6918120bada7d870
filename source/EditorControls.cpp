// The type and mode selectors and the ten knobs: their texts, their wiring to
// the parameters, and the callbacks through which the parameters move them.

#include "Parameters.h"
#include "PluginEditor.h"

namespace
{
// Decodes the UTF-8 source literals explicitly, because the German texts carry umlauts, ß and
// dashes.
juce::String german (const char* utf8)
{
    return juce::String::fromUTF8 (utf8);
}

// One tooltip per type button, in the parameter's choice order. attachButtonRow takes it as an
// array of exactly numButtons, so a count that differs from typeButtons fails to compile.
const char* const typeTooltips[] = {
    "Satt und tonal: der Klassiker zum Melodienspielen",
    "Rau und knarrend, mit rollendem R",
    "Gluckernd vor lauter Kohlensäure",
    "Stoßweise: hick, hick, hick",
};

// Index 0 is hold and index 1 is one-shot.
const char* const modeTooltips[] = {
    "Wie eine Orgel: klingt, solange die Taste gedrückt ist",
    "Wie nach einem großen Schluck: einmal anstoßen, der Rest kommt von allein",
};

// The mode index treated as one-shot; every other index counts as hold.
constexpr int oneShotMode = 1;

juce::String modeDescriptionFor (int modeIndex)
{
    if (modeIndex == oneShotMode)
        return german ("Einmalig: jeder Anschlag spielt die volle Länge, egal wie kurz die Taste gedrückt wird");

    return german ("Halten: tönt, solange die Taste gedrückt ist – höchstens so lange wie die Länge");
}

// paramId picks the parameter the knob attaches to; label and tooltip are UTF-8 German texts.
struct KnobRow
{
    const char* paramId;
    const char* label;
    const char* tooltip;
};

// Left to right.
const KnobRow knobRows[] = {
    { ParamIds::pressure, "Druck", "Wie kräftig es hochkommt: Lautstärke, Helligkeit und Anrollen" },
    { ParamIds::length, "Länge", "Wie lange die Luft reicht. Ganz rechts: endlos, solange die Taste gehalten wird" },
    { ParamIds::roughness, "Rauheit", "Heiserkeit, Knarren und rollendes R" },
    { ParamIds::fizz, "Kohlensäure", "Gluckern, Blasen und Prickeln" },
    { ParamIds::vowel, "Vokal", "Mundform: U, O, Ö, A oder Ä" },
    { ParamIds::opening, "Aufreißen", "Der Mund geht während des Rülpsers auf: aus „Ööö“ wird „Öööaaah“" },
    { ParamIds::throat, "Kehle", "Rachengröße: von eng und nasal bis weit und hohl" },
    { ParamIds::release, "Ausklang", "Länge des Ausklangs beim Loslassen" },
    { ParamIds::cellar, "Keller", "Hall eines gewölbten Bierkellers" },
    { ParamIds::gain, "Lautstärke", "Ausgangspegel" },
};

// The row captions "TYP" and "SPIEL".
void setupRowLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (makeFont (12.0f, juce::Font::bold).withExtraKerningFactor (0.3f));
    label.setJustificationType (juce::Justification::centredRight);
}

// Buttons in a row join into one segmented bar.
int connectedEdgesFor (size_t index, size_t count)
{
    // With four buttons, the first joins only on its right, the middle two on both sides and the
    // last only on its left; a single button joins nothing.
    return (index > 0 ? juce::Button::ConnectedOnLeft : 0)
         | (index + 1 < count ? juce::Button::ConnectedOnRight : 0);
}
} // namespace

//==============================================================================
// One segmented row of buttons for a choice parameter. A click asks the
// attachment for the button's index as one complete gesture; the buttons light
// up only when the parameter answers through the attachment's callback.
template <size_t numButtons>
void GorvandaEditor::attachButtonRow (std::array<juce::TextButton, numButtons>& buttons,
                                      std::unique_ptr<juce::ParameterAttachment>& attachment,
                                      const char* paramId,
                                      const char* const (&tooltips)[numButtons],
                                      void (GorvandaEditor::*parameterChanged) (float))
{
    // The button texts are the parameter's own choice names, read by index.
    auto& parameter = *audioProcessor.apvts.getParameter (paramId);
    const auto names = parameter.getAllValueStrings();
    // The member-function pointer lets one template serve both rows, each row routing parameter
    // changes to its own handler.
    attachment = std::make_unique<juce::ParameterAttachment> (parameter, [this, parameterChanged] (float value) { (this->*parameterChanged) (value); });

    for (size_t i = 0; i < numButtons; ++i)
    {
        auto& button = buttons[i];
        button.setButtonText (names[(int) i]);
        button.setTooltip (german (tooltips[i]));
        button.setConnectedEdges (connectedEdgesFor (i, numButtons));
        // The lambda holds the unique_ptr by reference and reads it at click time. The index i
        // goes in as the parameter's unnormalised value, so button i selects choice i.
        button.onClick = [&attachment, i] { attachment->setValueAsCompleteGesture ((float) i); };
        content.addAndMakeVisible (button);
    }

    // Fires the callback once with the current value, so the stored choice is lit before any
    // click. It has to follow the button setup, since the callback writes into those buttons.
    attachment->sendInitialUpdate();
}

void GorvandaEditor::setupTypeSelector()
{
    setupRowLabel (typeLabel, "TYP");
    content.addAndMakeVisible (typeLabel);

    attachButtonRow (typeButtons, typeAttachment, ParamIds::type, typeTooltips, &GorvandaEditor::typeChanged);
}

void GorvandaEditor::setupModeSelector()
{
    setupRowLabel (playLabel, "SPIEL");
    content.addAndMakeVisible (playLabel);

    modeDescription.setFont (makeFont (10.5f, juce::Font::plain));
    modeDescription.setColour (juce::Label::textColourId, juce::Colour (0xffa9bbd6));
    modeDescription.setJustificationType (juce::Justification::centredRight);
    content.addAndMakeVisible (modeDescription);

    attachButtonRow (modeButtons, modeAttachment, ParamIds::mode, modeTooltips, &GorvandaEditor::modeChanged);
}

// A button lights up only here, when its parameter arrives at its index.
void GorvandaEditor::typeChanged (float value)
{
    // Values arrive as floats; rounding turns them back into a choice index, and an index that
    // matches no button leaves every button unlit.
    const int selected = juce::roundToInt (value);

    for (size_t i = 0; i < typeButtons.size(); ++i)
        typeButtons[i].setToggleState ((int) i == selected, juce::dontSendNotification);
}

void GorvandaEditor::modeChanged (float value)
{
    const int selected = juce::roundToInt (value);

    // Exactly one of the two buttons is lit, and the description line follows the same choice.
    modeButtons[0].setToggleState (selected != oneShotMode, juce::dontSendNotification);
    modeButtons[1].setToggleState (selected == oneShotMode, juce::dontSendNotification);
    modeDescription.setText (modeDescriptionFor (selected), juce::dontSendNotification);
}

//==============================================================================
void GorvandaEditor::setupKnobs()
{
    // Ties the size of the row table to the knob array at compile time.
    static_assert (std::size (knobRows) == std::tuple_size<decltype (knobs)>::value);

    for (size_t i = 0; i < knobs.size(); ++i)
        setupKnob (knobs[i], knobRows[i].paramId, german (knobRows[i].label), german (knobRows[i].tooltip));
}

void GorvandaEditor::setupKnob (Knob& knob, const juce::String& paramId, const juce::String& labelText, const juce::String& tooltip)
{
    constexpr float pi = juce::MathConstants<float>::pi;

    auto& slider = knob.slider;
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    // Passing false keeps the value box editable.
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 88, 18);
    slider.setTooltip (tooltip);
    // From 1.25π to 2.75π is a 1.5π sweep with the gap at the bottom; true stops a drag at either
    // end instead of wrapping around.
    slider.setRotaryParameters (pi * 1.25f, pi * 2.75f, true);
    content.addAndMakeVisible (slider);

    // The look-and-feel draws every label in one font; this one is what the
    // name would carry under any other look-and-feel.
    auto& label = knob.label;
    label.setText (labelText, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (makeFont (13.0f, juce::Font::bold));
    content.addAndMakeVisible (label);

    // Keeps the slider and the parameter in step both ways for as long as knob.attachment exists.
    knob.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (audioProcessor.apvts, paramId, slider);
}
