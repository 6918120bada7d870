/*
 * Draws and animates the bar counter. A 33 ms timer polls the shared keyboard state and eases each
 * column's level toward 1 while any note of that column's octave is held, and toward 0 otherwise.
 * It repaints only while some level is above zero, plus one frame after they all reach zero. paint
 * draws the backdrop, counter and outline, then for each column the drink at its level, its name
 * and note range, and, above a level of 0.03, a speech bubble. The bubble shows the burp word
 * built from the type and vowel parameters, which are read atomically at paint time. Timer
 * callbacks and paint both run on the message thread, so the levels and notes that updateLevels
 * writes are only read there.
 */
#include "BarCounter.h"

#include "BarCounterText.h"
#include "BurpEngine.h"
#include "DrinkFigures.h"
#include "LookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace
{
// Column c covers notes 24 + 12c to 35 + 12c, so column 0 spans 24..35 and column 6 spans 96..107.
constexpr int lowestNote = 24;
constexpr int notesPerColumn = 12;
// A channel mask with all sixteen bits set, so a note held on any MIDI channel counts.
constexpr int allChannels = 0xffff;

// The counter strip fills the bottom of the component: paint puts its top at the height minus
// this.
constexpr float counterHeight = 38.0f;
constexpr float cornerSize = 12.0f;
// drawSpeechBubble places its text rows and its tail (top + 39 to top + 50) at fixed offsets sized
// for this height.
constexpr float bubbleHeight = 40.0f;

int firstNoteOf (int column) noexcept
{
    return lowestNote + notesPerColumn * column;
}

int lastNoteOf (int column) noexcept
{
    return firstNoteOf (column) + notesPerColumn - 1;
}

// The raw choice value arrives as a float; anything out of range, NaN included,
// falls back to the nearest type instead of reaching an undefined conversion.
int typeIndexFor (float value) noexcept
{
    // Negative values, zero and NaN all fail this test. Otherwise 2.7 truncates to 2 and 5.0 is
    // capped at 3.
    if (! (value > 0.0f))
        return 0;

    return value >= 3.0f ? 3 : (int) value;
}

//==============================================================================
void drawBackdrop (juce::Graphics& g, float w, float h)
{
    g.setColour (Palette::night.withAlpha (0.55f));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, cornerSize);
}

void drawWoodGrain (juce::Graphics& g, float w, float counterTop)
{
    const auto counterBottom = counterTop + counterHeight;

    g.setColour (Palette::black.withAlpha (0.18f));
    // Grain lines every 12 px below the counter top, so a 38 px counter gets lines at 12, 24 and
    // 36 px.
    for (auto y = counterTop + 12.0f; y < counterBottom; y += 12.0f)
        g.fillRect (0.0f, y, w, 1.0f);

    // Plank seams at their own spacing: the counter is one long board,
    // not seven.
    g.setColour (juce::Colour (0x22ffd9a0));
    // Seams start at x = 70 and repeat every 143 px. The clip set in drawCounter keeps both the
    // lines and the seams inside the rounded body.
    for (auto x = 70.0f; x < w; x += 143.0f)
        g.fillRect (x, counterTop, 1.0f, counterHeight);
}

void drawCounter (juce::Graphics& g, float w, float h, float counterTop)
{
    juce::Path body;
    // The four trailing flags are top-left, top-right, bottom-left and bottom-right, so only the
    // bottom corners are rounded.
    body.addRoundedRectangle (0.0f, counterTop, w, counterHeight, cornerSize, cornerSize, false, false, true, true);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff7a4523), 0.0f, counterTop,
                                             juce::Colour (0xff3e2010), 0.0f, h, false));
    g.fillPath (body);

    {
        // The saved state restores the clip at the end of this block, so the gold edge and
        // everything drawn later is not clipped to the body.
        const juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (body);
        drawWoodGrain (g, w, counterTop);
    }

    g.setColour (Palette::gold.withAlpha (0.85f));
    g.fillRect (0.0f, counterTop, w, 2.0f);
}

void drawOutline (juce::Graphics& g, float w, float h)
{
    g.setColour (juce::Colour (0xff1d3b66));
    // The half-pixel inset centres the 1 px stroke on whole pixels. The max with 0 keeps the size
    // non-negative for a component smaller than one pixel.
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), cornerSize, 1.0f);
}

void drawColumnLabels (juce::Graphics& g, int column, const Drink& drink, float columnWidth, float counterTop)
{
    const auto left = (float) column * columnWidth;

    g.setFont (makeFont (12.5f, juce::Font::bold));
    g.setColour (Palette::white);
    g.drawText (juce::String::fromUTF8 (drink.name), juce::Rectangle<float> (left, counterTop + 9.0f, columnWidth, 15.0f),
                juce::Justification::centred, true);

    // The label joins the column's first and last note names with a separator; for column 0 that
    // is C1 and B1.
    const auto range = noteName (firstNoteOf (column)) + juce::String::fromUTF8 (" \xe2\x80\x93 ") + noteName (lastNoteOf (column));

    g.setFont (makeFont (10.5f, juce::Font::plain));
    g.setColour (juce::Colour (0xd9ffe3c4));
    g.drawText (range, juce::Rectangle<float> (left, counterTop + 22.0f, columnWidth, 15.0f),
                juce::Justification::centred, true);
}

// The whole bubble fades with the column's level.
void drawSpeechBubble (juce::Graphics& g, juce::Rectangle<float> body, float tailX, float level,
                       const juce::String& word, const juce::String& detail)
{
    const auto top = body.getY();

    juce::Path shape;
    shape.addRoundedRectangle (body, 9.0f);
    // The tail hangs below the body and points at tailX, which is the column centre.
    shape.addTriangle (tailX - 10.0f, top + 39.0f, tailX + 6.0f, top + 39.0f, tailX - 4.0f, top + 50.0f);

    g.setColour (Palette::white.withAlpha (level));
    g.fillPath (shape);

    g.setColour (juce::Colour (0xff0a2147).withAlpha (level));
    g.setFont (makeFont (14.0f, juce::Font::bold));
    // Allows the word to be squeezed to 80% width to fit on one line before it is truncated.
    g.drawFittedText (word,
                      { juce::roundToInt (body.getX()), juce::roundToInt (top + 2.0f), juce::roundToInt (body.getWidth()), 22 },
                      juce::Justification::centred, 1, 0.8f);

    g.setColour (Palette::navy.withAlpha (level));
    g.setFont (makeFont (11.5f, juce::Font::plain));
    g.drawText (detail, juce::Rectangle<float> (body.getX(), top + 20.0f, body.getWidth(), 18.0f),
                juce::Justification::centred, true);
}
} // namespace

//==============================================================================
BarCounter::BarCounter (juce::MidiKeyboardState& state, const std::atomic<float>* type, const std::atomic<float>* vowel)
    : keyboardState (state), typeValue (type), vowelValue (vowel)
{
    // Clicks pass through to whatever lies underneath.
    setInterceptsMouseClicks (false, false);
    startTimer (33);
}

void BarCounter::timerCallback()
{
    // At 0.3 a held column goes 0 → 0.3 → 0.51 → 0.657. A released column falls by a factor of 0.7
    // per tick and is snapped to zero after 18 ticks (0.7^18 ≈ 0.0016), about 0.6 s.
    updateLevels (0.3f);
    phase += 0.45f;

    // updateLevels snaps tiny levels to exactly zero, so this eventually turns false and
    // repainting stops.
    const auto active = std::any_of (levels.begin(), levels.end(), [] (float level) { return level > 0.0f; });

    // One more repaint after the last drink has come to rest shows it at rest.
    if (active || wasActive)
        repaint();

    wasActive = active;
}

void BarCounter::updateLevels (float smoothing)
{
    for (int column = 0; column < numColumns; ++column)
    {
        // The note flags are atomic; a stale read only delays a drink by one tick.
        auto highest = -1;

        // Scans upward, so highest ends as the top held note of the octave.
        for (auto note = firstNoteOf (column); note <= lastNoteOf (column); ++note)
            if (keyboardState.isNoteOnForChannels (allChannels, note))
                highest = note;

        auto target = 0.0f;

        if (highest >= 0)
        {
            // Only written while a key is held, so a fading bubble keeps its last note. It stays
            // -1 until the column is first played.
            notes[(size_t) column] = highest;
            target = 1.0f;
        }

        auto& level = levels[(size_t) column];
        // Moves the fraction smoothing of the way to the target on each call.
        level = (target - level) * smoothing + level;

        if (level < 0.002f)
            level = 0.0f;
    }
}

void BarCounter::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto counterTop = h - counterHeight;
    const auto columnWidth = w / (float) numColumns;

    drawBackdrop (g, w, h);
    drawCounter (g, w, h, counterTop);
    drawOutline (g, w, h);

    // typeIndexFor and vowelIndexFor turn any float, including NaN, into an index makeBurpWord
    // accepts.
    const auto type = typeIndexFor (typeValue->load());
    const auto vowel = vowelIndexFor (vowelValue->load());

    for (int column = 0; column < numColumns; ++column)
    {
        const auto& drink = drinkTable[(size_t) column];
        const auto level = levels[(size_t) column];
        const auto note = notes[(size_t) column];
        const auto centreX = ((float) column + 0.5f) * columnWidth;
        const auto scale = drinkScale (column);

        // The mug stands off-centre so that its handle stays inside the column.
        const auto standX = drink.kind == DrinkKind::mug ? centreX - 8.0f : centreX;
        drawDrink (g, { standX, counterTop + 3.0f }, scale, column, level);
        drawColumnLabels (g, column, drink, columnWidth, counterTop);

        // The bubble's alpha equals the level, so it is skipped once it would be nearly invisible,
        // and also before the column has ever had a note.
        if (level > 0.03f && note >= 0)
        {
            // 30 px above the drink's scaled top, but never closer than 6 px to the component top.
            // With counterTop 200, scale 1 and height 100: 200 − 100 − 40 − 30 = 30.
            const auto bubbleTop = std::max (counterTop - scale * drink.height - bubbleHeight - 30.0f, 6.0f);
            const juce::Rectangle<float> body ((float) column * columnWidth + 7.0f, bubbleTop, columnWidth - 14.0f, bubbleHeight);

            drawSpeechBubble (g, body, centreX, level, makeBurpWord (type, vowel, note),
                              noteName (note) + juce::String::fromUTF8 (" \xc2\xb7 ") + frequencyText (note));
        }
    }
}
