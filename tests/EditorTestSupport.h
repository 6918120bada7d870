/*
 * Opens the editor on a real processor the way a host does, finds its controls by their place in
 * the component tree, pumps the message queue and probes rendered pixels. EditorHarness asks the
 * processor for the editor and owns it. It finds the scaled Content child by its type, then
 * reaches each control through the fixed indices in ContentChild, throwing when a cast fails.
 * Pixel helpers take rectangles and points in 980 x 680 design units and multiply them by a scale
 * factor, so the same probe works on snapshots at any window size. HostRecorder listens to the
 * processor and logs value changes and gestures in the order the host would see them.
 */
#pragma once

// Opens the editor on a real processor the way a host does, finds its controls
// by their place in the component tree, pumps the message queue and probes
// rendered pixels.

#include "Parameters.h"
#include "PluginEditor.h"
#include "TestHost.h"

#include <gtest/gtest.h>

namespace juce
{
// Declared here so pumpMessages can call it. With true as its argument, the loop below stops as
// soon as nothing is pending.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

// Delivers what is waiting on the message queue (asynchronous parameter
// updates, button clicks). Bounded, because timers keep posting.
inline void pumpMessages()
{
    // The cap of 1000 ends the loop even while timers keep posting new messages. An empty queue
    // ends it earlier.
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

// The test tables hold hand-escaped UTF-8 bytes. CharPointer_UTF8 makes the String decode each
// multibyte sequence as one code point.
inline juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// The children of the design surface, bottom first.
namespace ContentChild
{
constexpr int barCounter = 0;
constexpr int webLink = 1;
constexpr int typeLabel = 2;
// The four type buttons take indices 3 to 6, so the knobs start at 7.
constexpr int firstTypeButton = 3;
// Ten knobs at two children each take indices 7 to 26, which is why the play label follows at 27.
constexpr int firstKnob = 7; // slider, then label, for each knob
constexpr int playLabel = 27;
constexpr int modeDescription = 28;
// The two mode buttons take 29 and 30.
constexpr int firstModeButton = 29;
constexpr int keyboard = 31;
// One past the keyboard. The layout test compares this with the content's child count, so adding a
// child without updating these indices fails there.
constexpr int count = 32;
} // namespace ContentChild

class EditorHarness
{
public:
    // dynamic_cast yields null if the processor returns any other editor type. Tests that depend
    // on it check for null.
    EditorHarness()
    {
        editor.reset (dynamic_cast<GorvandaEditor*> (host.processor.createEditorIfNeeded()));
    }

    // The processor is told before unique_ptr destroys the editor, so it is not left holding a
    // pointer to a deleted editor. Tests that reset editor themselves follow the same order.
    ~EditorHarness()
    {
        if (editor != nullptr)
            host.processor.editorBeingDeleted (editor.get());
    }

    // Searches by type rather than by index, because the editor also has a resizer and a tooltip
    // window as children.
    GorvandaEditor::Content& content() const
    {
        for (auto* child : editor->getChildren())
            if (auto* c = dynamic_cast<GorvandaEditor::Content*> (child))
                return *c;

        throw std::runtime_error ("the editor has no content");
    }

    template <typename ComponentType>
    ComponentType& child (int index) const
    {
        // A wrong index or type throws with the index in the message, instead of handing back a
        // null reference.
        auto* c = dynamic_cast<ComponentType*> (content().getChildComponent (index));

        if (c == nullptr)
            throw std::runtime_error ("unexpected child " + std::to_string (index));

        return *c;
    }

    BarCounter& barCounter() const { return child<BarCounter> (ContentChild::barCounter); }
    juce::HyperlinkButton& webLink() const { return child<juce::HyperlinkButton> (ContentChild::webLink); }
    juce::Label& typeLabel() const { return child<juce::Label> (ContentChild::typeLabel); }
    juce::TextButton& typeButton (int i) const { return child<juce::TextButton> (ContentChild::firstTypeButton + i); }
    // Knob i's slider sits at firstKnob + 2i and its name label directly after it. For example,
    // knob 3 is child 13 and its label is child 14.
    juce::Slider& knobSlider (int i) const { return child<juce::Slider> (ContentChild::firstKnob + 2 * i); }
    juce::Label& knobLabel (int i) const { return child<juce::Label> (ContentChild::firstKnob + 2 * i + 1); }
    juce::Label& playLabel() const { return child<juce::Label> (ContentChild::playLabel); }
    juce::Label& modeDescription() const { return child<juce::Label> (ContentChild::modeDescription); }
    juce::TextButton& modeButton (int k) const { return child<juce::TextButton> (ContentChild::firstModeButton + k); }
    juce::MidiKeyboardComponent& keyboard() const { return child<juce::MidiKeyboardComponent> (ContentChild::keyboard); }

    // The editor's own tooltip window, or null.
    juce::TooltipWindow* tooltipWindow() const
    {
        for (auto* c : editor->getChildren())
            if (auto* window = dynamic_cast<juce::TooltipWindow*> (c))
                return window;

        return nullptr;
    }

    // The text a knob's value box shows.
    juce::String knobValueText (int i) const
    {
        // The first Label among the slider's children is taken to be its value box. An empty
        // string comes back if the slider has none.
        for (auto* c : knobSlider (i).getChildren())
            if (auto* box = dynamic_cast<juce::Label*> (c))
                return box->getText();

        return {};
    }

    juce::Image snapshot() const
    {
        // Rendered at scale 1, so the image has exactly the editor's pixel size. Tests pass the
        // window's scale to the probes to map design units onto it.
        return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    }

    // Declared before editor, so members are destroyed in reverse order: the editor goes first and
    // the processor it refers to goes after it.
    TestHost host;
    std::unique_ptr<GorvandaEditor> editor;
};

// Records what the host is told about parameter changes and gestures.
class HostRecorder : private juce::AudioProcessorListener
{
public:
    // Registers in the constructor and unregisters in the destructor, so a recorder must not
    // outlive the processor it listens to.
    explicit HostRecorder (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostRecorder() override { processor.removeListener (this); }

    int changes = 0, gestureBegins = 0, gestureEnds = 0;
    // Keeps the order of calls, for example "begin 3", then "value 3 0.5", then "end 3".
    juce::StringArray events;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        ++changes;
        events.add ("value " + juce::String (index) + " " + juce::String (value));
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        ++gestureBegins;
        events.add ("begin " + juce::String (index));
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        ++gestureEnds;
        events.add ("end " + juce::String (index));
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
};

// Colour tests allow for antialiasing and gradient rounding.
inline bool isNear (juce::Colour actual, juce::Colour expected, int tolerance = 12)
{
    // Alpha is ignored, and each channel may differ by up to tolerance on the 0 to 255 scale.
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance
        && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
        && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;
}

// How many pixels of a region (in design units, at the given scale) lie near
// a colour.
inline int countNear (const juce::Image& image, juce::Rectangle<int> designArea, float scale,
                      juce::Colour colour, int tolerance = 24)
{
    // The design rectangle is scaled, rounded outward to whole pixels and clipped to the image.
    // For example, {16, 110, 948, 226} at scale 2 becomes {32, 220, 1896, 452}, and any part that
    // falls outside the image counts nothing.
    const auto area = designArea.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer()
                          .getIntersection (image.getBounds());
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (isNear (image.getPixelAt (x, y), colour, tolerance))
                ++count;

    return count;
}

inline juce::Colour pixelAt (const juce::Image& image, float designX, float designY, float scale)
{
    // Truncates toward zero: design y 68.2 at scale 2 reads row 136, and at scale 1 it reads row
    // 68.
    return image.getPixelAt ((int) (designX * scale), (int) (designY * scale));
}

// Wraps isNear so that a failing EXPECT prints both colours.
inline ::testing::AssertionResult colourIsNear (juce::Colour actual, juce::Colour expected, int tolerance = 12)
{
    if (isNear (actual, expected, tolerance))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << " is not near "
                                         << expected.toDisplayString (true);
}
