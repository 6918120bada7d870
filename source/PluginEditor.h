#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <memory>

#include "BarCounter.h"
#include "LookAndFeel.h"
#include "PluginProcessor.h"

// The instrument's window. Every child is laid out once in a 980 x 680 design
// space; resizing only rescales that space as a whole.
class GorvandaEditor : public juce::AudioProcessorEditor
{
public:
    explicit GorvandaEditor (GorvandaProcessor&);
    ~GorvandaEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int designWidth = 980;
    static constexpr int designHeight = 680;

    // The design surface: paints the background and the header, and holds
    // every control.
    struct Content : public juce::Component
    {
        Content();
        void paint (juce::Graphics&) override;

        std::unique_ptr<juce::Drawable> badge;
    };

private:
    struct Knob
    {
        juce::Slider slider;
        juce::Label label;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };

    void setupWebLink();
    void setupTypeSelector();
    void setupKnobs();
    void setupKnob (Knob&, const juce::String& paramId, const juce::String& labelText, const juce::String& tooltip);
    void setupModeSelector();
    template <size_t numButtons>
    void attachButtonRow (std::array<juce::TextButton, numButtons>&,
                          std::unique_ptr<juce::ParameterAttachment>&,
                          const char* paramId,
                          const char* const (&tooltips)[numButtons],
                          void (GorvandaEditor::*parameterChanged) (float));
    void setupKeyboard();
    void setupSizing();

    void typeChanged (float value);
    void modeChanged (float value);

    GorvandaProcessor& audioProcessor;
    TorvelLookAndFeel lookAndFeel;
    Content content;
    juce::HyperlinkButton webLink;
    BarCounter barCounter;
    juce::MidiKeyboardComponent keyboard;
    juce::Label playLabel;
    std::array<juce::TextButton, 2> modeButtons;
    std::unique_ptr<juce::ParameterAttachment> modeAttachment;
    juce::Label modeDescription;
    juce::Label typeLabel;
    std::array<juce::TextButton, 4> typeButtons;
    std::unique_ptr<juce::ParameterAttachment> typeAttachment;
    std::array<Knob, 10> knobs;

    // Without a tooltip window no tooltip ever shows. As a child of the editor
    // it follows the editor's look-and-feel and needs no desktop window.
    juce::TooltipWindow tooltipWindow { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GorvandaEditor)
};
