// The editor window's size, its limits and ratio, and where every child sits
// in the 980 x 680 design space, whatever size the window has.

#include "EditorTestSupport.h"

namespace
{
using Rect = juce::Rectangle<int>;

// One expected child: a name for SCOPED_TRACE, its index among the content's children, and its
// bounds in the content's own unscaled 980 x 680 coordinates.
struct ChildPlace
{
    const char* what;
    int index;
    Rect bounds;
};

// Six fixed children, then the repeated rows. The mode and type rows both start at x 578 and end
// at 962, which is the right edge of the mode description (402 + 560).
std::vector<ChildPlace> designPlaces()
{
    std::vector<ChildPlace> places = {
        { "bar counter", ContentChild::barCounter, { 16, 110, 948, 226 } },
        { "web link", ContentChild::webLink, { 18, 8, 330, 92 } },
        { "type label", ContentChild::typeLabel, { 512, 42, 60, 28 } },
        { "play label", ContentChild::playLabel, { 512, 10, 60, 28 } },
        { "mode description", ContentChild::modeDescription, { 402, 78, 560, 20 } },
        { "keyboard", ContentChild::keyboard, { 16, 480, 948, 186 } },
    };

    // Two 192-wide mode buttons: the second starts at 770 and ends at 962.
    for (int k = 0; k < 2; ++k)
        places.push_back ({ "mode button", ContentChild::firstModeButton + k, { 578 + 192 * k, 10, 192, 28 } });

    // Four 96-wide type buttons sit under the mode row: the last one covers 866 to 962.
    for (int i = 0; i < 4; ++i)
        places.push_back ({ "type button", ContentChild::firstTypeButton + i, { 578 + 96 * i, 42, 96, 28 } });

    for (int i = 0; i < 10; ++i)
    {
        // Knobs follow a 94-unit pitch. Each 78-wide slider is inset 8 units on both sides of its
        // 94-wide label. Knob 9's label spans 862 to 956.
        places.push_back ({ "knob", ContentChild::firstKnob + 2 * i, { 24 + 94 * i, 362, 78, 106 } });
        places.push_back ({ "knob label", ContentChild::firstKnob + 2 * i + 1, { 16 + 94 * i, 344, 94, 18 } });
    }

    return places;
}

struct WindowSize
{
    int width, height;
};

// Sizes a host may choose: the design size, both limits, in between, and two
// that break the ratio.
const WindowSize windowSizes[] = {
    { 980, 680 }, { 735, 510 }, { 1960, 1360 }, { 1470, 1020 }, { 980, 800 }, { 1200, 600 },
};
} // namespace

// ContentChild::count must equal the real child count, otherwise every index in the table above
// points at the wrong control.
TEST (EditorWindow, OpensAtTheDesignSizeWithTheContentAtScaleOne)
{
    EditorHarness h;
    ASSERT_NE (h.editor, nullptr);

    EXPECT_EQ (h.editor->getWidth(), 980);
    EXPECT_EQ (h.editor->getHeight(), 680);
    EXPECT_EQ (h.content().getBounds(), Rect (0, 0, 980, 680));
    EXPECT_TRUE (h.content().getTransform().isIdentity());
    EXPECT_EQ (h.content().getNumChildComponents(), ContentChild::count);
}

// The window size reaches the content only through its transform. Its bounds and every child's
// bounds stay in design units.
TEST (EditorWindow, EveryChildKeepsItsDesignRectangleAtEverySize)
{
    EditorHarness h;

    for (const auto size : windowSizes)
    {
        SCOPED_TRACE (juce::String (size.width) + " x " + juce::String (size.height));
        h.editor->setSize (size.width, size.height);

        // The scale comes from the width alone, even for sizes off the ratio: 980 x 800 gives 1.0,
        // and 735 x 510 gives 0.75.
        const float scale = (float) size.width / 980.0f;
        EXPECT_EQ (h.content().getBounds(), Rect (0, 0, 980, 680));
        EXPECT_EQ (h.content().getTransform(), juce::AffineTransform::scale (scale));

        for (const auto& place : designPlaces())
        {
            SCOPED_TRACE (place.what);
            EXPECT_EQ (h.content().getChildComponent (place.index)->getBounds(), place.bounds);
        }
    }
}

// Each child is counted by its type. The total of 3 then rules out any other child beside these
// three.
TEST (EditorWindow, ContentIsTheOnlyChildBesideTheResizerAndTheTooltipWindow)
{
    EditorHarness h;
    int contents = 0, resizers = 0, tooltipWindows = 0;

    for (auto* child : h.editor->getChildren())
    {
        contents += dynamic_cast<GorvandaEditor::Content*> (child) != nullptr;
        resizers += dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr;
        tooltipWindows += dynamic_cast<juce::TooltipWindow*> (child) != nullptr;
    }

    EXPECT_EQ (contents, 1);
    EXPECT_EQ (resizers, 1);
    EXPECT_EQ (tooltipWindows, 1);
    EXPECT_EQ (h.editor->getNumChildComponents(), 3);
}

// The limits are 0.75 and 2 times the design size, and the ratio is 980 / 680.
TEST (EditorWindow, IsResizableBetweenThreeQuartersAndTwiceAtAFixedRatio)
{
    EditorHarness h;
    auto* constrainer = h.editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);

    EXPECT_TRUE (h.editor->isResizable());
    EXPECT_EQ (constrainer->getMinimumWidth(), 735);
    EXPECT_EQ (constrainer->getMinimumHeight(), 510);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1960);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1360);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 980.0 / 680.0);

    struct Case
    {
        WindowSize asked, expected;
    };

    // 490 x 340 is pulled up to the minimum, 4000 x 3000 down to the maximum, and 1470 x 1020 (1.5
    // times, on the ratio) stays as asked.
    const Case cases[] = {
        { { 490, 340 }, { 735, 510 } },
        { { 4000, 3000 }, { 1960, 1360 } },
        { { 1470, 1020 }, { 1470, 1020 } },
    };

    for (const auto& c : cases)
    {
        // setBoundsConstrained goes through the constrainer. The other tests use setSize, which
        // bypasses it as a host may.
        h.editor->setBoundsConstrained ({ 0, 0, c.asked.width, c.asked.height });
        EXPECT_EQ (h.editor->getWidth(), c.expected.width);
        EXPECT_EQ (h.editor->getHeight(), c.expected.height);
    }
}

TEST (EditorWindow, ScalesTheContentByWidthAlone)
{
    EditorHarness h;

    struct Case
    {
        WindowSize size;
        float scale;
    };

    // At 1200 x 600 the scale is about 1.224, so the content is about 833 pixels tall and its
    // bottom falls outside the 600-pixel window.
    const Case cases[] = {
        { { 735, 510 }, 0.75f }, { { 1960, 1360 }, 2.0f }, { { 980, 800 }, 1.0f }, { { 1200, 600 }, 1200.0f / 980.0f },
    };

    for (const auto& c : cases)
    {
        h.editor->setSize (c.size.width, c.size.height);
        EXPECT_EQ (h.content().getTransform(), juce::AffineTransform::scale (c.scale));
    }
}

// A plug-in host may size the window to nothing, past the editor's limits.
// The content must still map points and paint: a transform without an
// inverse stalls painting and turns coordinates into infinities.
TEST (EditorWindow, SizedToNothingByAHostTheContentStillMapsAndPaints)
{
    EditorHarness h;
    const WindowSize sizes[] = { { 0, 0 }, { 0, 680 }, { 980, 0 }, { 1, 1 } };

    for (const auto& size : sizes)
    {
        SCOPED_TRACE (juce::String (size.width) + " x " + juce::String (size.height));
        h.editor->setSize (size.width, size.height);

        // Mapping an editor point into the content uses the inverse transform, which is why a
        // singular scale would make these coordinates non-finite.
        const auto inContent = h.content().getLocalPoint (h.editor.get(), juce::Point<float> (0.5f, 0.5f));
        EXPECT_TRUE (std::isfinite (inContent.x) && std::isfinite (inContent.y));
        EXPECT_FALSE (h.content().getTransform().isSingularity());
    }

    // Back at the design size the transform must return to identity, and an opaque pixel in the
    // accent strip shows that painting works again.
    h.editor->setSize (980, 680);
    EXPECT_EQ (h.content().getTransform(), juce::AffineTransform());
    EXPECT_EQ (h.snapshot().getPixelAt (490, 5).getAlpha(), 255);
}

TEST (EditorWindow, FillsTheStripAnOffRatioHostLeavesWithNight)
{
    EditorHarness h;

    struct Case
    {
        WindowSize size;
        Rect strip;
    };

    // Below the content, clear of the resizer corner at the bottom right.
    const Case cases[] = {
        { { 980, 800 }, { 0, 681, 950, 100 } },
        { { 900, 800 }, { 0, 626, 870, 150 } },
        { { 735, 700 }, { 0, 511, 700, 170 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.size.width) + " x " + juce::String (c.size.height));
        h.editor->setSize (c.size.width, c.size.height);
        const auto image = h.snapshot();

        // Tolerance 0 and a count equal to the strip's area mean every pixel must be exactly
        // night.
        EXPECT_EQ (countNear (image, c.strip, 1.0f, Palette::night, 0), c.strip.getWidth() * c.strip.getHeight());
    }
}

// The content is scaled by width, so at 1200 x 600 it overflows the window downward. The window
// must still claim opacity and leave no transparent pixel, sampled on a 7-pixel grid.
TEST (EditorWindow, PaintsEveryPixelOfAWindowShorterThanTheRatio)
{
    EditorHarness h;
    h.editor->setSize (1200, 600);
    const auto image = h.snapshot();

    EXPECT_TRUE (h.editor->isOpaque());

    for (int y = 0; y < image.getHeight(); y += 7)
        for (int x = 0; x < image.getWidth(); x += 7)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 255) << x << ", " << y;
}

// Notes 24 to 96 hold 43 white keys (six octaves of 7, plus the top one), so a key width of 948/43
// fills the 948-unit keyboard exactly. With the lowest visible key at 24, nothing is scrolled.
TEST (EditorWindow, KeyboardShowsExactlyTheNotes24To96WithoutScrolling)
{
    EditorHarness h;

    for (const auto size : windowSizes)
    {
        h.editor->setSize (size.width, size.height);
        auto& keyboard = h.keyboard();

        EXPECT_TRUE (keyboard.isHorizontal());
        EXPECT_EQ (keyboard.getRangeStart(), 24);
        EXPECT_EQ (keyboard.getRangeEnd(), 96);
        EXPECT_EQ (keyboard.getLowestVisibleKey(), 24);
        EXPECT_EQ (keyboard.getOctaveForMiddleC(), 4);
        EXPECT_FLOAT_EQ (keyboard.getKeyWidth(), 948.0f / 43.0f);
        EXPECT_NEAR (keyboard.getTotalKeyboardWidth(), 948.0f, 0.01f);
        EXPECT_EQ (keyboard.getMidiChannel(), 1);
    }
}

TEST (EditorWindow, KeyboardHasItsOwnColours)
{
    EditorHarness h;
    auto& keyboard = h.keyboard();

    struct Case
    {
        int id;
        juce::uint32 argb;
    };

    const Case cases[] = {
        { juce::MidiKeyboardComponent::whiteNoteColourId, 0xfff4f8ff },
        { juce::MidiKeyboardComponent::blackNoteColourId, 0xff030a18 },
        { juce::MidiKeyboardComponent::keySeparatorLineColourId, 0x8c2f5f9e },
        { juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, 0x592aa7ff },
        { juce::MidiKeyboardComponent::keyDownOverlayColourId, 0xffff7a2a },
        { juce::MidiKeyboardComponent::textLabelColourId, 0xff12386e },
        { juce::MidiKeyboardComponent::shadowColourId, 0x59000000 },
        { juce::KeyboardComponentBase::upDownButtonBackgroundColourId, 0xff0a2147 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (keyboard.findColour (c.id).getARGB(), c.argb) << std::hex << c.id;
}

// The parameters and the held note on channel 1 are set before any reopening, so the new editors
// must both keep them and show them on their controls.
TEST (EditorWindow, ReopeningLeavesParametersAndHeldNotesAloneAndShowsThem)
{
    EditorHarness h;
    h.host.setParameter (ParamIds::type, 2.0f);
    h.host.setParameter (ParamIds::gain, -6.0f);
    h.host.processor.keyboardState.noteOn (1, 60, 1.0f);

    for (int round = 0; round < 2; ++round)
    {
        // This clears the processor's active editor, so createEditorIfNeeded builds a fresh editor
        // instead of returning the old one. The reset then deletes the old one.
        h.host.processor.editorBeingDeleted (h.editor.get());
        h.editor.reset (dynamic_cast<GorvandaEditor*> (h.host.processor.createEditorIfNeeded()));
        ASSERT_NE (h.editor, nullptr);
    }

    EXPECT_FLOAT_EQ (h.host.parameterValue (ParamIds::type), 2.0f);
    EXPECT_FLOAT_EQ (h.host.parameterValue (ParamIds::gain), -6.0f);
    EXPECT_TRUE (h.host.processor.keyboardState.isNoteOn (1, 60));

    EXPECT_TRUE (h.typeButton (2).getToggleState());
    EXPECT_FALSE (h.typeButton (0).getToggleState());
    EXPECT_EQ (h.knobValueText (9), "-6.0 dB");
}

// The harness's editor must be the one the processor reports as active.
TEST (EditorWindow, IsTheEditorTheProcessorCreates)
{
    EditorHarness h;
    EXPECT_NE (h.editor, nullptr);
    EXPECT_TRUE (h.host.processor.hasEditor());
    EXPECT_EQ (h.host.processor.getActiveEditor(), h.editor.get());
}
