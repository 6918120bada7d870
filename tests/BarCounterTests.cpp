// The bar counter as the editor shows it: which drinks wake, their bubbles,
// and when the counter asks to be repainted. The timer is driven by hand.

#include "BarCounter.h"
#include "DrinkFigures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr int counterWidth = 948;
constexpr int counterHeight = 226;
constexpr float columnWidth = (float) counterWidth / 7.0f;
constexpr float counterTop = (float) counterHeight - 38.0f;

// A standalone counter with its own keyboard state and parameter values.
struct Rig
{
    // Declared before counter because the counter is built from references to the keyboard and
    // pointers to both atomics; member order fixes that construction order.
    juce::MidiKeyboardState keyboard;
    std::atomic<float> type { 0.0f };
    std::atomic<float> vowel { 0.0f };
    BarCounter counter { keyboard, &type, &vowel };

    Rig() { counter.setBounds (0, 0, counterWidth, counterHeight); }

    // Runs the callback through the Timer base, so a test drives frames by hand without a running
    // timer or message loop. One call is one frame.
    void tick (int times = 1)
    {
        juce::Timer& timer = counter;

        for (int i = 0; i < times; ++i)
            timer.timerCallback();
    }

    // The snapshot is cleared first and taken at scale 1, so two renders of the same state compare
    // pixel for pixel.
    juce::Image render() { return counter.createComponentSnapshot (counter.getLocalBounds(), true, 1.0f); }
};

// Counts every invalidation that reaches it, as the editor's content would
// receive the bar counter's repaints.
class InvalidationCounter final : public juce::CachedComponentImage
{
public:
    explicit InvalidationCounter (int& counterToBump) : count (counterToBump) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return bump(); }
    bool invalidate (const juce::Rectangle<int>&) override { return bump(); }
    void releaseResources() override {}

private:
    bool bump() { ++count; return true; }

    int& count;
};

// The counter's repaints travel up to the visible parent, whose cached image counts each
// invalidation.
struct WatchedRig : Rig
{
    juce::Component parent;
    int repaints = 0;

    WatchedRig()
    {
        parent.setBounds (counter.getBounds());
        parent.setCachedComponentImage (new InvalidationCounter (repaints));
        parent.setVisible (true);
        parent.addAndMakeVisible (counter);
        // Reset because making the parent and the counter visible has already invalidated the
        // parent.
        repaints = 0;
    }

    // Counts invalidations, not ticks. A test that expects 1 per tick therefore also checks that a
    // tick repaints only once.
    int repaintsDuring (int ticks)
    {
        const auto before = repaints;
        tick (ticks);
        return repaints - before;
    }
};

bool sameRegion (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

bool sameImage (const juce::Image& a, const juce::Image& b)
{
    return a.getBounds() == b.getBounds() && sameRegion (a, b, a.getBounds());
}

juce::Rectangle<int> columnArea (int column)
{
    // One pixel in from each side keeps the neighbours' anti-aliasing out.
    const auto left = juce::roundToInt ((float) column * columnWidth) + 1;
    // For column 1: left = round(135.43) + 1 = 136 and right = round(270.86) - 1 = 270, so the
    // area is 134 px wide and spans the full height.
    const auto right = juce::roundToInt ((float) (column + 1) * columnWidth) - 1;
    return { left, 0, right - left, counterHeight };
}

// A point inside the bubble's body near its left edge, clear of the text, the
// burp rings and the drink below.
juce::Point<int> bubbleProbe (int column)
{
    // The bubble top is taken 70 px above the scaled drink's rim and clamped to 6 px for tall
    // drinks. The probe sits 11 px into the column and 20 px below that top.
    const auto top = std::max (counterTop - drinkScale (column) * drinkTable[(size_t) column].height - 70.0f, 6.0f);
    return { juce::roundToInt ((float) column * columnWidth + 11.0f), juce::roundToInt (top + 20.0f) };
}

bool showsBubble (const juce::Image& image, int column)
{
    // Rendered once from a fresh, never ticked rig. Any pixel at the probe that differs from it
    // counts as a bubble.
    static const auto idle = Rig().render();
    const auto p = bubbleProbe (column);
    return image.getPixelAt (p.x, p.y) != idle.getPixelAt (p.x, p.y);
}

// The pixel just left of a figure's left pupil, inside the white of the calm eye.
juce::Point<int> eyeProbe (int column)
{
    const auto& drink = drinkTable[(size_t) column];
    const auto scale = drinkScale (column);
    // A mug is drawn 8 px left of its column centre. The face line sits at 0.32 of the height on
    // bottles and at 0.48 on every other kind, and the point is floored to a pixel.
    const auto baseX = ((float) column + 0.5f) * columnWidth - (drink.kind == DrinkKind::mug ? 8.0f : 0.0f);
    const auto faceLine = drink.kind == DrinkKind::bottle ? -0.32f * drink.height : -0.48f * drink.height;
    const auto x = baseX + scale * (-0.17f * drink.width - 3.0f);
    const auto y = counterTop + 3.0f + scale * (faceLine - 9.0f);
    return { (int) std::floor (x), (int) std::floor (y) };
}

bool isWhite (juce::Colour c)
{
    return c.getRed() > 235 && c.getGreen() > 235 && c.getBlue() > 235;
}

// The notes go on channel 1 and are held for every tick, never released.
juce::Image renderHolding (std::initializer_list<int> heldNotes, int ticks)
{
    Rig rig;

    for (auto note : heldNotes)
        rig.keyboard.noteOn (1, note, 1.0f);

    rig.tick (ticks);
    return rig.render();
}
} // namespace

TEST (BarCounter, IsAPureDisplayThatLetsClicksThrough)
{
    Rig rig;
    bool clicks = true, childClicks = true;
    rig.counter.getInterceptsMouseClicks (clicks, childClicks);

    EXPECT_FALSE (clicks);
    EXPECT_FALSE (childClicks);
    EXPECT_FALSE (rig.counter.isOpaque());
}

TEST (BarCounter, WakesTheColumnOfTheHeldNotesOctave)
{
    struct Case
    {
        int note;
        int channel;
        int column;
    };

    // The column is (note - 24) / 12 across 24..107; for example, 47 gives 23 / 12 = 1. The
    // channel plays no part, as the channel 16 and channel 10 cases show.
    const Case cases[] = {
        { 24, 1, 0 },  { 35, 1, 0 },  { 36, 1, 1 },  { 47, 1, 1 },  { 48, 1, 2 },  { 59, 1, 2 },
        { 60, 1, 3 },  { 71, 1, 3 },  { 72, 1, 4 },  { 83, 1, 4 },  { 84, 1, 5 },  { 95, 1, 5 },
        { 96, 1, 6 },  { 107, 1, 6 }, { 60, 16, 3 }, { 30, 10, 0 },
    };

    for (const auto& c : cases)
    {
        Rig rig;
        rig.keyboard.noteOn (c.channel, c.note, 1.0f);
        // Five ticks give the bubble time to appear before the render.
        rig.tick (5);
        const auto image = rig.render();

        for (int column = 0; column < 7; ++column)
            EXPECT_EQ (showsBubble (image, column), column == c.column)
                << "note " << c.note << " on channel " << c.channel << ", column " << column;
    }
}

TEST (BarCounter, LeavesEverythingAsleepForNotesOutsideItsOctaves)
{
    for (auto note : { 0, 23, 108, 127 })
    {
        WatchedRig rig;
        rig.keyboard.noteOn (1, note, 1.0f);

        // The first tick repaints even when idle. A note outside 24..107 adds nothing after that,
        // and the picture equals an idle one.
        EXPECT_EQ (rig.repaintsDuring (1), 1) << "note " << note;
        EXPECT_EQ (rig.repaintsDuring (9), 0) << "note " << note;
        EXPECT_TRUE (sameImage (rig.render(), renderHolding ({}, 10))) << "note " << note;
    }
}

TEST (BarCounter, NeverSeesAKeyPressedAndReleasedBetweenTwoTicks)
{
    WatchedRig rig;
    // Uses up the first-tick repaint, so any repaint counted afterwards would come from the note.
    rig.tick();
    rig.keyboard.noteOn (1, 60, 1.0f);
    rig.keyboard.noteOff (1, 60, 0.0f);

    EXPECT_EQ (rig.repaintsDuring (5), 0);
    EXPECT_TRUE (sameImage (rig.render(), renderHolding ({}, 6)));
}

TEST (BarCounter, ShowsTheHighestHeldNoteOfAnOctave)
{
    // Notes 40 and 43 both fall in column 1. The picture must match 43 held alone and differ from
    // 40 held alone inside that column.
    const auto both = renderHolding ({ 40, 43 }, 5);

    EXPECT_TRUE (sameImage (both, renderHolding ({ 43 }, 5)));
    EXPECT_FALSE (sameRegion (both, renderHolding ({ 40 }, 5), columnArea (1)));

    // Letting go of the higher note hands the bubble back to the lower one.
    Rig rig;
    rig.keyboard.noteOn (1, 40, 1.0f);
    rig.keyboard.noteOn (1, 43, 1.0f);
    rig.tick (5);
    rig.keyboard.noteOff (1, 43, 0.0f);
    rig.tick (5);

    // Ten ticks of 40 alone must draw the same picture, so the earlier 43 leaves no trace.
    EXPECT_TRUE (sameImage (rig.render(), renderHolding ({ 40 }, 10)));
}

TEST (BarCounter, KeepsNamingTheLastNoteWhileTheBubbleFades)
{
    auto renderAfterRelease = [] (int note)
    {
        Rig rig;
        rig.keyboard.noteOn (1, note, 1.0f);
        rig.tick (20);
        rig.keyboard.noteOff (1, note, 0.0f);
        rig.tick (3);
        return rig.render();
    };

    const auto afterG2 = renderAfterRelease (43);

    EXPECT_TRUE (showsBubble (afterG2, 1));
    // Releasing 40 instead of 43 draws a different column 1, so the fading bubble still carries
    // the released note's text.
    EXPECT_FALSE (sameRegion (afterG2, renderAfterRelease (40), columnArea (1)));
}

TEST (BarCounter, DrawsTheBubbleForNineTicksAfterAReleaseAndNoLonger)
{
    Rig rig;
    rig.keyboard.noteOn (1, 43, 1.0f);
    // Sixty held ticks let the drink settle fully before the release is timed.
    rig.tick (60);
    rig.keyboard.noteOff (1, 43, 0.0f);

    for (int tick = 1; tick <= 20; ++tick)
    {
        rig.tick();
        EXPECT_EQ (showsBubble (rig.render(), 1), tick <= 9) << "tick " << tick << " after the release";
    }
}

TEST (BarCounter, RepaintsOnTheFirstTickEvenWhenIdleAndThenRests)
{
    WatchedRig rig;

    EXPECT_EQ (rig.repaintsDuring (1), 1);
    EXPECT_EQ (rig.repaintsDuring (30), 0);
}

TEST (BarCounter, RepaintsWhileADrinkMovesAndOnceAfterItCameToRest)
{
    WatchedRig rig;
    rig.tick();
    rig.keyboard.noteOn (1, 60, 1.0f);

    // A held drink repaints on every tick, 40 out of 40.
    for (int tick = 1; tick <= 40; ++tick)
        EXPECT_EQ (rig.repaintsDuring (1), 1) << "tick " << tick << " while held";

    rig.keyboard.noteOff (1, 60, 0.0f);

    // The level falls below the cut-off on the 18th tick; that tick still repaints.
    for (int tick = 1; tick <= 18; ++tick)
        EXPECT_EQ (rig.repaintsDuring (1), 1) << "tick " << tick << " after the release";

    EXPECT_EQ (rig.repaintsDuring (30), 0);

    // A key woken again starts the repaints anew.
    rig.keyboard.noteOn (1, 100, 1.0f);
    // Note 100 falls in column 6: (100 - 24) / 12 = 6.
    EXPECT_EQ (rig.repaintsDuring (3), 3);
}

TEST (BarCounter, KeepsRepaintingWhileAnotherColumnStillMoves)
{
    WatchedRig rig;
    // Note 30 wakes column 0 and note 90 wakes column 5. Column 5 stays held after the release, so
    // all 40 ticks must repaint.
    rig.keyboard.noteOn (1, 30, 1.0f);
    rig.keyboard.noteOn (1, 90, 1.0f);
    rig.tick (20);
    rig.keyboard.noteOff (1, 30, 0.0f);

    EXPECT_EQ (rig.repaintsDuring (40), 40);
}

TEST (BarCounter, ShowsAWokenDrinkBurpingAndTheOthersAsleep)
{
    for (int column = 0; column < 7; ++column)
    {
        const auto idle = renderHolding ({}, 10);
        // The note five semitones above the column's lowest, for example 53 for column 2, wakes
        // only that column.
        const auto awake = renderHolding ({ 24 + 12 * column + 5 }, 10);
        const auto eye = eyeProbe (column);

        EXPECT_TRUE (isWhite (idle.getPixelAt (eye.x, eye.y))) << "column " << column;
        // The woken figure's pixel next to the pupil is no longer white, while the idle one is.
        EXPECT_FALSE (isWhite (awake.getPixelAt (eye.x, eye.y))) << "column " << column;
        EXPECT_FALSE (sameRegion (idle, awake, columnArea (column))) << "column " << column;

        for (int other = 0; other < 7; ++other)
        {
            if (other == column)
                continue;

            EXPECT_TRUE (sameRegion (idle, awake, columnArea (other))) << "column " << column << ", other " << other;
        }
    }
}

TEST (BarCounter, DrawsWhatTheTypeAndVowelAsk)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        float typeA, vowelA, typeB, vowelB;
        bool same;
    };

    // According to these cases, the type is cut to a whole number (2.9 draws like 2) and clamped
    // to 0..3, with NaN drawn like 0. The first vowel step lies between 0.124 and 0.125; 0.125 and
    // 0.25 draw alike, and vowels above 1 draw like 1.
    const Case cases[] = {
        { 0.0f, 0.0f, 1.0f, 0.0f, false },
        { 0.0f, 0.0f, 2.0f, 0.0f, false },
        { 0.0f, 0.0f, 3.0f, 0.0f, false },
        { 1.0f, 0.0f, 2.0f, 0.0f, false },
        { 0.0f, 0.0f, 0.0f, 1.0f, false },
        { 0.0f, 0.124f, 0.0f, 0.125f, false },
        // Out-of-range values fall back to the nearest type or vowel.
        { 3.0f, 0.0f, 7.0f, 0.0f, true },
        { 0.0f, 0.0f, -2.0f, 0.0f, true },
        { 0.0f, 0.0f, nan, 0.0f, true },
        { 2.0f, 0.0f, 2.9f, 0.0f, true },
        { 0.0f, 0.0f, 0.0f, 0.124f, true },
        { 0.0f, 0.125f, 0.0f, 0.25f, true },
        { 0.0f, 1.0f, 0.0f, 5.0f, true },
        { 0.0f, 0.0f, 0.0f, -1.0f, true },
    };

    auto render = [] (float type, float vowel)
    {
        Rig rig;
        rig.type = type;
        rig.vowel = vowel;
        rig.keyboard.noteOn (1, 60, 1.0f);
        // Note 60 is held for ten ticks so that the bubble and its text, which depend on type and
        // vowel, are on screen.
        rig.tick (10);
        return rig.render();
    };

    for (const auto& c : cases)
        EXPECT_EQ (sameImage (render (c.typeA, c.vowelA), render (c.typeB, c.vowelB)), c.same)
            << "type " << c.typeA << " / " << c.typeB << ", vowel " << c.vowelA << " / " << c.vowelB;
}

TEST (BarCounter, PaintsAtAnySizeTheEditorMightGiveIt)
{
    struct Case
    {
        int width, height;
    };

    // Only the snapshot size is checked. A case passes when painting completes at that size, down
    // to 1 x 1.
    for (const auto& c : { Case { 948, 226 }, Case { 1896, 452 }, Case { 300, 60 }, Case { 90, 30 }, Case { 1, 1 } })
    {
        Rig rig;
        rig.counter.setSize (c.width, c.height);

        // These notes wake columns 0, 1, 3, 4, 5 and 6, every column but 2.
        for (auto note : { 30, 45, 60, 75, 90, 105 })
            rig.keyboard.noteOn (1, note, 1.0f);

        rig.tick (10);
        const auto image = rig.render();

        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);
    }
}
