// The controls against a real processor: clicks reach the parameters as one
// gesture each, the parameters move the controls (also when automated from
// another thread), and the on-screen keyboard plays the synthesiser.

#include "EditorTestSupport.h"

#include <thread>

namespace
{
// Returns the processor-wide index of the ranged parameter with that ID, or -1 when none matches.
// The recorder's events name parameters by this index.
int parameterIndex (juce::AudioProcessor& processor, const char* id)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->paramID == id)
            return parameter->getParameterIndex();

    return -1;
}

// The type selector has four buttons. Any other ID is read as the mode selector, which has two.
// States come back in button order.
std::vector<bool> toggles (const EditorHarness& h, const char* id)
{
    std::vector<bool> states;
    const bool isType = juce::String (id) == ParamIds::type;

    for (int i = 0; i < (isType ? 4 : 2); ++i)
        states.push_back (isType ? h.typeButton (i).getToggleState() : h.modeButton (i).getToggleState());

    return states;
}

// As in toggles, any ID but type picks a mode button.
juce::TextButton& selectorButton (const EditorHarness& h, const char* id, int index)
{
    return juce::String (id) == ParamIds::type ? h.typeButton (index) : h.modeButton (index);
}

void setFromAnotherThread (juce::AudioProcessorValueTreeState& apvts, const char* id, float plainValue)
{
    // The value is set on a separate thread, as host automation would set it, so its notifications
    // start off the message thread. The join makes sure the value is set before the test pumps
    // messages.
    std::thread automation ([&apvts, id, plainValue] {
        auto* parameter = apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    });
    automation.join();
}

// Records (channel, note) pairs as the keyboard state reports them. The test reads ons straight
// after noteOn returns, which relies on the listeners being called during that call.
class NoteRecorder : public juce::MidiKeyboardState::Listener
{
public:
    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float) override { ons.push_back ({ channel, note }); }
    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float) override { offs.push_back ({ channel, note }); }

    std::vector<std::pair<int, int>> ons, offs;
};

// Takes whatever the on-screen keyboard has queued for the next block.
juce::MidiBuffer takeQueuedNotes (juce::MidiKeyboardState& state)
{
    juce::MidiBuffer queued;
    // Passing true moves the events that noteOn and noteOff queued into this buffer and empties
    // the queue. A second call with nothing new queued returns an empty buffer.
    state.processNextMidiBuffer (queued, 0, 512, true);
    return queued;
}
} // namespace

TEST (EditorControls, DefaultsLightBierbassAndHalten)
{
    EditorHarness h;

    EXPECT_EQ (toggles (h, ParamIds::type), (std::vector<bool> { true, false, false, false }));
    EXPECT_EQ (toggles (h, ParamIds::mode), (std::vector<bool> { true, false }));
}

TEST (EditorControls, AClickSetsTheParameterWithOneGestureAndTheTogglesFollow)
{
    struct Case
    {
        const char* id;
        int button;
        std::vector<bool> lit;
    };

    const Case cases[] = {
        { ParamIds::type, 2, { false, false, true, false } },
        { ParamIds::type, 3, { false, false, false, true } },
        { ParamIds::type, 1, { false, true, false, false } },
        { ParamIds::mode, 1, { false, true } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.button));
        EditorHarness h;
        HostRecorder recorder (h.host.processor);
        const int index = parameterIndex (h.host.processor, c.id);

        // triggerClick delivers the click through the message queue, so nothing reaches the
        // parameter until pumpMessages runs.
        selectorButton (h, c.id, c.button).triggerClick();
        pumpMessages();

        // The plain value equals the button's index: 0..3 for type and 0..1 for mode.
        EXPECT_FLOAT_EQ (h.host.parameterValue (c.id), (float) c.button);
        EXPECT_EQ (recorder.gestureBegins, 1);
        EXPECT_EQ (recorder.gestureEnds, 1);
        EXPECT_EQ (recorder.changes, 1);
        // Exactly three events in this order: begin, one value change, end, all for the same
        // parameter index.
        ASSERT_EQ (recorder.events.size(), 3);
        EXPECT_EQ (recorder.events[0], "begin " + juce::String (index));
        EXPECT_TRUE (recorder.events[1].startsWith ("value " + juce::String (index)));
        EXPECT_EQ (recorder.events[2], "end " + juce::String (index));
        EXPECT_EQ (toggles (h, c.id), c.lit);
    }
}

TEST (EditorControls, ClickingTheLitButtonSendsNothing)
{
    EditorHarness h;
    HostRecorder recorder (h.host.processor);

    h.typeButton (0).triggerClick();
    h.modeButton (0).triggerClick();
    pumpMessages();

    // The lit button's value is already set, so a click on it must not open a gesture or send a
    // value.
    EXPECT_EQ (recorder.changes + recorder.gestureBegins + recorder.gestureEnds, 0);
    EXPECT_TRUE (h.typeButton (0).getToggleState());
    EXPECT_TRUE (h.modeButton (0).getToggleState());
}

TEST (EditorControls, ButtonsNeverToggleThemselves)
{
    EditorHarness h;

    for (int i = 0; i < 4; ++i)
    {
        // Without self-toggling or a radio group, a button's light can only follow the parameter.
        // A button that toggled itself could light up even when no value was sent.
        EXPECT_FALSE (h.typeButton (i).getClickingTogglesState());
        EXPECT_EQ (h.typeButton (i).getRadioGroupId(), 0);
    }

    for (int k = 0; k < 2; ++k)
    {
        EXPECT_FALSE (h.modeButton (k).getClickingTogglesState());
        EXPECT_EQ (h.modeButton (k).getRadioGroupId(), 0);
    }
}

TEST (EditorControls, AutomationFromAnotherThreadMovesButtonsAndKnobs)
{
    EditorHarness h;
    auto& apvts = h.host.processor.apvts;

    setFromAnotherThread (apvts, ParamIds::type, 2.0f);
    setFromAnotherThread (apvts, ParamIds::mode, 1.0f);
    setFromAnotherThread (apvts, ParamIds::gain, -12.0f);
    setFromAnotherThread (apvts, ParamIds::vowel, 0.0f);
    pumpMessages();

    EXPECT_EQ (toggles (h, ParamIds::type), (std::vector<bool> { false, false, true, false }));
    EXPECT_EQ (toggles (h, ParamIds::mode), (std::vector<bool> { false, true }));
    // Knob 9 is gain and knob 4 is vowel, in the order of the ids list in the knob test below.
    // Vowel 0 is shown as the letter U.
    EXPECT_DOUBLE_EQ (h.knobSlider (9).getValue(), -12.0);
    EXPECT_EQ (h.knobValueText (9), "-12.0 dB");
    EXPECT_DOUBLE_EQ (h.knobSlider (4).getValue(), 0.0);
    EXPECT_EQ (h.knobValueText (4), "U");
}

TEST (EditorControls, RestoredStateMovesEveryControl)
{
    EditorHarness h;
    juce::MemoryBlock saved;
    {
        TestHost other;
        other.setParameter (ParamIds::type, 3.0f);
        other.setParameter (ParamIds::mode, 1.0f);
        other.setParameter (ParamIds::pressure, 0.9f);
        // The state is saved by another host holding type 3, mode 1 and pressure 0.9, then loaded
        // here. Every control must move to match it, and knob 0 shows the pressure as "90 %".
        other.processor.getStateInformation (saved);
    }

    h.host.processor.setStateInformation (saved.getData(), (int) saved.getSize());
    pumpMessages();

    EXPECT_EQ (toggles (h, ParamIds::type), (std::vector<bool> { false, false, false, true }));
    EXPECT_EQ (toggles (h, ParamIds::mode), (std::vector<bool> { false, true }));
    EXPECT_EQ (h.knobValueText (0), "90 %");
}

TEST (EditorControls, KnobsAreRotaryWithAnEditableValueBox)
{
    EditorHarness h;
    const float pi = juce::MathConstants<float>::pi;
    // ids[i] is the parameter behind knob i, which the harness indexes the same way.
    const char* const ids[] = { ParamIds::pressure, ParamIds::length, ParamIds::roughness, ParamIds::fizz, ParamIds::vowel,
                                ParamIds::opening, ParamIds::throat, ParamIds::release, ParamIds::cellar, ParamIds::gain };

    for (int i = 0; i < 10; ++i)
    {
        SCOPED_TRACE (ids[i]);
        auto& slider = h.knobSlider (i);
        const auto rotary = slider.getRotaryParameters();
        auto* parameter = h.host.processor.apvts.getParameter (ids[i]);

        EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
        EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_TRUE (slider.isTextBoxEditable());
        // The knobs sweep from 1.25 pi to 2.75 pi, a turn of 1.5 pi, that is 270 degrees.
        EXPECT_FLOAT_EQ (rotary.startAngleRadians, pi * 1.25f);
        EXPECT_FLOAT_EQ (rotary.endAngleRadians, pi * 2.75f);
        EXPECT_TRUE (rotary.stopAtEnd);
        EXPECT_FLOAT_EQ ((float) slider.getMinimum(), parameter->getNormalisableRange().start);
        EXPECT_FLOAT_EQ ((float) slider.getMaximum(), parameter->getNormalisableRange().end);
        EXPECT_TRUE (slider.isDoubleClickReturnEnabled());
        // The default is stored normalised, so it is converted to the plain range before comparing
        // with the slider's double-click value.
        EXPECT_FLOAT_EQ ((float) slider.getDoubleClickReturnValue(),
                         parameter->convertFrom0to1 (parameter->getDefaultValue()));
    }
}

TEST (EditorControls, TurningAKnobMovesItsParameter)
{
    EditorHarness h;
    HostRecorder recorder (h.host.processor);

    // sendNotificationSync pushes the value at once, so no message pumping is needed before the
    // checks.
    h.knobSlider (9).setValue (-3.5, juce::sendNotificationSync);

    EXPECT_FLOAT_EQ (h.host.parameterValue (ParamIds::gain), -3.5f);
    EXPECT_EQ (h.knobValueText (9), "-3.5 dB");
    EXPECT_GE (recorder.changes, 1);
}

TEST (EditorControls, TheKeyboardPlaysOnTheProcessorsKeyboardState)
{
    EditorHarness h;
    auto& keyboard = h.keyboard();
    auto& state = h.host.processor.keyboardState;

    // Headless, the component cannot be clicked (it has no window to hit-test
    // against), so press the key the way its click does: a note-on on its
    // channel into its keyboard state. The key then lights up in the editor,
    // which shows the component draws the processor's state.
    const auto key = keyboard.getRectangleForKey (60).getSmallestIntegerContainer().reduced (4)
                         .withTrimmedTop (120) + keyboard.getPosition();
    // The key rectangle is shrunk by 4 px, has its top 120 px trimmed, and is moved into editor
    // coordinates by the keyboard's position. Before the note, none of the key shows the orange.
    EXPECT_EQ (countNear (h.snapshot(), key, 1.0f, juce::Colour (0xffff7a2a), 20), 0);

    state.noteOn (keyboard.getMidiChannel(), 60, 1.0f);
    // After the note-on, more than half of the key's area must show the orange.
    EXPECT_GT (countNear (h.snapshot(), key, 1.0f, juce::Colour (0xffff7a2a), 20), key.getWidth() * key.getHeight() / 2);

    // The key is released so that the processor's keyboard state is left with no note held.
    state.noteOff (keyboard.getMidiChannel(), 60, 0.0f);
}

TEST (EditorControls, AKeyboardNoteReachesTheSynthesiserInTheNextBlock)
{
    EditorHarness h;
    auto& keyboard = h.keyboard();
    auto& state = h.host.processor.keyboardState;
    NoteRecorder notes;
    state.addListener (&notes);

    state.noteOn (keyboard.getMidiChannel(), 60, 1.0f);
    // Only the channel 1 note-on has been reported, before any block has run.
    EXPECT_EQ (notes.ons, (std::vector<std::pair<int, int>> { { 1, 60 } }));

    // The processor's block takes the queued note into the synthesiser's MIDI:
    // nothing is left for anyone else, and the key stays held.
    h.host.render (512);
    EXPECT_TRUE (takeQueuedNotes (state).isEmpty());
    EXPECT_TRUE (state.isNoteOn (1, 60));

    // Without a block in between, the note would still be waiting.
    state.noteOff (keyboard.getMidiChannel(), 60, 0.0f);
    const auto queued = takeQueuedNotes (state);
    // The queue holds exactly the note-off: a note-off for 60 on channel 1.
    ASSERT_EQ (queued.getNumEvents(), 1);
    const auto message = (*queued.begin()).getMessage();
    EXPECT_TRUE (message.isNoteOff());
    EXPECT_EQ (message.getNoteNumber(), 60);
    EXPECT_EQ (message.getChannel(), 1);

    EXPECT_EQ (notes.offs, (std::vector<std::pair<int, int>> { { 1, 60 } }));
    EXPECT_FALSE (state.isNoteOn (1, 60));
    // notes is declared after the harness and is destroyed first, so it must be removed from the
    // processor's keyboard state before that.
    state.removeListener (&notes);
}
