/*
 * Paints one animated drink figure per bar-counter column: each vessel kind has its own outline,
 * and an activity level plus a running phase drive the foam, bubbles, sway, face and burp rings.
 * BarCounter::drawDrink bundles the drink's table row, the level, the phase and the heights
 * derived from them into a Figure once. It draws the shadow in screen space, then adds a wobble
 * transform so that every later step works in the figure's local frame. The contents are clipped
 * to the outline inside a saved state, and the foam crown, face and rings go on top, unclipped.
 */
#include "DrinkFigures.h"

#include "BarCounter.h"
#include "BurpEngine.h"
#include "LookAndFeel.h"

#include <cmath>

namespace
{
using namespace DrinkKind;

const juce::Colour foamColour { 0xfffff8ea };
const juce::Colour darkLines { 0xff2a160b };
const juce::Colour creamLines { 0xfffff3d6 };

// Fractional part in [0, 1), for negative inputs too, since floor rounds down: frac (-0.25) is
// 0.75. It is what makes the bubble and ring cycles wrap.
float frac (float x) noexcept
{
    return x - std::floor (x);
}

//==============================================================================
juce::Path makeBarrelPath (float w, float h)
{
    // Bottom and rim sit at ±0.42 w, and the control points at ±0.56 w bulge the staves. They are
    // widest at half height: (0.42 + 3·0.56 + 3·0.56 + 0.42) / 8 = 0.525 w.
    juce::Path p;
    p.startNewSubPath (-0.42f * w, 0.0f);
    p.cubicTo (-0.56f * w, -0.3f * h, -0.56f * w, -0.7f * h, -0.42f * w, -h);
    p.lineTo (0.42f * w, -h);
    p.cubicTo (0.56f * w, -0.7f * h, 0.56f * w, -0.3f * h, 0.42f * w, 0.0f);
    p.closeSubPath();
    return p;
}

juce::Path makeWheatGlassPath (float w, float h)
{
    // A narrow foot at ±0.3 w flares to a ±0.5 w rim; the controls at ±0.56 w push the flare out
    // just below the rim.
    juce::Path p;
    p.startNewSubPath (-0.3f * w, 0.0f);
    p.cubicTo (-0.3f * w, -0.4f * h, -0.56f * w, -0.68f * h, -0.5f * w, -h);
    p.lineTo (0.5f * w, -h);
    p.cubicTo (0.56f * w, -0.68f * h, 0.3f * w, -0.4f * h, 0.3f * w, 0.0f);
    p.closeSubPath();
    return p;
}

juce::Path makeTaperedGlassPath (float w, float h, float taper)
{
    // The bottom's half-width is the rim's times taper, so 1 gives straight sides and 0.62 gives a
    // bottom 0.62 as wide as the rim.
    juce::Path p;
    p.startNewSubPath (-0.5f * taper * w, 0.0f);
    p.lineTo (-0.5f * w, -h);
    p.lineTo (0.5f * w, -h);
    p.lineTo (0.5f * taper * w, 0.0f);
    p.closeSubPath();
    return p.createPathWithRoundedCorners (7.0f);
}

juce::Path makeBottlePath (float w, float h)
{
    // A full-width body up to 0.58 h, then a curved shoulder into a ±0.18 w neck that runs from
    // 0.82 h up to the rim.
    juce::Path p;
    p.startNewSubPath (-0.5f * w, 0.0f);
    p.lineTo (-0.5f * w, -0.58f * h);
    p.cubicTo (-0.5f * w, -0.72f * h, -0.18f * w, -0.7f * h, -0.18f * w, -0.82f * h);
    p.lineTo (-0.18f * w, -h);
    p.lineTo (0.18f * w, -h);
    p.lineTo (0.18f * w, -0.82f * h);
    p.cubicTo (0.18f * w, -0.7f * h, 0.5f * w, -0.72f * h, 0.5f * w, -0.58f * h);
    p.lineTo (0.5f * w, 0.0f);
    p.closeSubPath();
    return p.createPathWithRoundedCorners (5.0f);
}

//==============================================================================
// Everything one figure's painting steps need, worked out once per figure.
struct Figure
{
    const Drink& drink;
    juce::Colour colour;
    float i;       // column as a float, offsets the animation per column
    // As passed to drawDrink; 0.03 and 0.35 are the thresholds at which the rings and the bottle's
    // crown appear and the face starts burping.
    float level;
    float phase;
    // The y of the liquid surface, negative because the rim lies at -height.
    float fillLine;
    float foamFactor;
    float foamTop;
};

Figure makeFigure (const Drink& drink, int index, float level, float phase)
{
    const auto h = drink.height;
    // The barrel counts as full to the rim; bottles fill to 0.7 of their height and glasses to
    // 0.8.
    const auto fillLine = drink.kind == barrel ? -h : (drink.kind == bottle ? -0.7f * h : -0.8f * h);
    // Columns 4 to 6 get a thinner foam band and smaller crown puffs.
    const auto foamFactor = index > 3 ? 0.35f : 1.0f;
    // Bottles get no foam band. For the mug (height 100): fillLine is -80 and the thickness is 10,
    // so foamTop = -90 - 10·level, going from -90 at rest to the rim at level 1.
    const auto foamThickness = drink.kind == bottle ? 0.0f : 0.1f * h * foamFactor;

    // At rest the foam lies on the liquid; with activity it climbs to the rim.
    const auto foamTop = drink.kind == barrel
                             ? -h
                             : (fillLine - foamThickness) - (fillLine + h - foamThickness) * level;

    return { drink, juce::Colour (drink.colour), (float) index, level, phase, fillLine, foamFactor, foamTop };
}

juce::AffineTransform wobbleTransform (const Figure& f, juce::Point<float> base, float scale)
{
    // The sway stays in counter units so that small drinks rock as visibly as big ones.
    const auto sway = 1.6f * f.level * std::sin (1.3f * f.i + 7.0f * f.phase);
    // At level 1 the sway peaks at ±1.6 units and the tilt at ±0.032 radians. The hop takes the
    // absolute sine, so the figure only ever lifts, by up to 2.5 units times scale; at level 0
    // there is neither sway nor hop.
    const auto angle = 0.02f * sway;
    const auto hop = 2.5f * f.level * std::abs (std::sin (2.1f * f.phase + f.i));

    // Rotation comes first, about the local origin at the bottom centre, so the figure rocks on
    // its base; only then is it scaled and moved to base.
    return juce::AffineTransform::rotation (angle)
        .scaled (scale)
        .translated (base.x + sway, base.y - hop * scale);
}

void drawShadow (juce::Graphics& g, juce::Point<float> base, float scale, float width)
{
    // Runs before the wobble transform, so it is in screen coordinates: an ellipse 1.1 widths wide
    // and 9 units tall, both scaled, centred on base.
    g.setColour (Palette::black.withAlpha (0.3f));
    g.fillEllipse (base.x - 0.55f * width * scale, base.y - 4.0f * scale, 1.1f * width * scale, 9.0f * scale);
}

void drawHandle (juce::Graphics& g, const Figure& f)
{
    const auto w = f.drink.width;
    const auto h = f.drink.height;

    juce::Path handle;
    // A loop from 6 units inside the right edge to 20 beyond it. The same path is stroked wide and
    // pale, then thin and dark.
    handle.addRoundedRectangle (0.5f * w - 6.0f, -0.8f * h, 26.0f, 0.58f * h, 12.0f, 12.0f);

    g.setColour (Palette::white.withAlpha (0.55f));
    g.strokePath (handle, juce::PathStrokeType (7.0f));
    g.setColour (f.colour.darker (0.6f).withAlpha (0.4f));
    g.strokePath (handle, juce::PathStrokeType (2.0f));
}

//==============================================================================
void drawBarrelWood (juce::Graphics& g, const Figure& f, const juce::Path& outline)
{
    const auto w = f.drink.width;
    const auto h = f.drink.height;

    // Runs inside drawVessel's clip, so the stave lines and the hoop bands, which span ±w, are
    // trimmed to the barrel's outline.
    g.setGradientFill (juce::ColourGradient (f.colour.brighter (0.25f), -0.3f * w, 0.0f,
                                             f.colour.darker (0.45f), 0.5f * w, 0.0f, false));
    g.fillPath (outline);

    g.setColour (f.colour.darker (0.6f).withAlpha (0.55f));
    for (auto x : { -0.3f, -0.15f, 0.0f, 0.15f, 0.3f })
        g.fillRect (x * w, -h, 1.5f, h);

    // Two hoops, each a grey band 6 units tall with a 1.5-unit highlight along its top edge.
    const auto hoops = { -0.84f * h, -0.2f * h };

    g.setColour (juce::Colour (0xff5b5f66));
    for (auto y : hoops)
        g.fillRect (-w, y, 2.0f * w, 6.0f);

    g.setColour (Palette::white.withAlpha (0.25f));
    for (auto y : hoops)
        g.fillRect (-w, y, 2.0f * w, 1.5f);
}

void drawRisingBubbles (juce::Graphics& g, const Figure& f)
{
    // An idle drink still fizzes, at a quarter of the speed.
    const auto speed = 0.25f + 0.75f * f.level;

    for (int j = 0; j < 7; ++j)
    {
        // The seven bubbles are staggered by sevenths so they never rise together. t is each
        // bubble's height as a fraction of the liquid, wrapping from the bottom (y 0) to the
        // surface (y fillLine), and its opacity falls to 0 as it reaches the top.
        const auto t = frac (0.05f * f.phase * speed + (float) j / 7.0f + 0.13f * f.i);
        // A fixed horizontal lane per bubble and column, mapped into ±0.35 w.
        const auto u = std::fmod (0.37f * (float) j + 0.21f * f.i, 1.0f);
        const auto x = (0.7f * u - 0.35f) * f.drink.width;
        const auto y = t * f.fillLine;

        g.setColour (Palette::white.withAlpha ((1.0f - t) * 0.35f));
        g.fillEllipse (x - 1.6f, y - 1.6f, 3.2f, 3.2f);
    }
}

void drawGlassContents (juce::Graphics& g, const Figure& f, const juce::Path& outline)
{
    const auto w = f.drink.width;

    // A faint tint over the whole glass shows the empty part above the liquid. Every fill here
    // relies on drawVessel's clip for the glass's shape.
    g.setColour (Palette::white.withAlpha (0.12f));
    g.fillPath (outline);

    g.setGradientFill (juce::ColourGradient (f.colour.brighter (0.2f), 0.0f, f.fillLine,
                                             f.colour.darker (0.3f), 0.0f, 0.0f, false));
    // fillLine is negative, so -fillLine is the liquid's positive height, from the surface down to
    // the bottom.
    g.fillRect (-w, f.fillLine, 2.0f * w, -f.fillLine);

    // The foam band reaches 2 units into the liquid so no seam shows between them.
    g.setColour (foamColour);
    // For a resting bottle foamTop equals fillLine, so only the 2-unit strip is left.
    g.fillRect (-w, f.foamTop, 2.0f * w, f.fillLine - f.foamTop + 2.0f);

    drawRisingBubbles (g, f);
}

void drawGleam (juce::Graphics& g, const Figure& f)
{
    const auto w = f.drink.width;
    const auto h = f.drink.height;

    g.setColour (Palette::white.withAlpha (0.3f));
    g.fillRoundedRectangle (-0.38f * w, -0.9f * h, 0.08f * w, 0.6f * h, 3.0f);
}

void drawVessel (juce::Graphics& g, const Figure& f, const juce::Path& outline)
{
    {
        // The clip ends with this block, so the outline stroke and the later foam crown, which
        // sits above the rim at level 1, are not cut off.
        const juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (outline);

        if (f.drink.kind == barrel)
            drawBarrelWood (g, f, outline);
        else
            drawGlassContents (g, f, outline);

        drawGleam (g, f);
    }

    if (f.drink.kind != barrel)
    {
        g.setColour (Palette::white.withAlpha (0.7f));
        g.strokePath (outline, juce::PathStrokeType (2.0f));
    }
}

void drawFoamCrown (juce::Graphics& g, const Figure& f)
{
    const bool isBottle = f.drink.kind == bottle;

    // A resting bottle is capped; its crown only foams up once it wakes.
    if (isBottle && f.level < 0.03f)
        return;

    // Puffs are evenly centred across ±halfSpan: six on a glass of width w sit at -5w/12, -3w/12 …
    // 5w/12, and a bottle's three sit across its neck.
    const int count = isBottle ? 3 : 6;
    const auto halfSpan = isBottle ? 0.18f * f.drink.width : 0.5f * f.drink.width;
    // Glass puffs have radius 9, or 5.75 on the columns with thinner foam.
    const auto baseRadius = isBottle ? 5.0f : 5.0f * f.foamFactor + 4.0f;
    // At level 0 the crown rests on foamTop; with activity it lifts by 2 to 10 units, times level.
    const auto lift = (4.0f * std::sin (1.7f * f.phase + f.i) + 6.0f) * f.level;

    g.setColour (foamColour);

    for (int j = 0; j < count; ++j)
    {
        const auto centre = ((float) j + 0.5f) * 2.0f * halfSpan / (float) count - halfSpan;
        // The radius breathes ±2 around its base value. Phase is multiplied by level, so at rest
        // the puffs keep their size.
        const auto r = 2.0f * std::sin (0.8f * f.phase * f.level + 2.1f * (float) j) + baseRadius;
        const auto offset = j % 2 == 0 ? 2.0f : 0.0f;

        g.fillEllipse (centre - r, f.foamTop - 0.6f * r - lift - offset, 2.0f * r, 1.6f * r);
    }
}

//==============================================================================
// Eyes and smile must stay readable on the drink: dark lines on light drinks,
// cream lines on dark ones. The barrel's wood is always light enough.
juce::Colour faceLineColour (const Figure& f)
{
    if (f.drink.kind == barrel)
        return darkLines;

    const auto r = f.colour.getFloatRed();
    const auto gr = f.colour.getFloatGreen();
    const auto b = f.colour.getFloatBlue();
    // Brightness weighted strongly toward green. Pure white gives 1 (dark lines); pure blue gives
    // sqrt (0.068) ≈ 0.26 (cream lines).
    const auto brightness = std::sqrt (0.241f * r * r + 0.691f * gr * gr + 0.068f * b * b);

    return brightness > 0.35f ? darkLines : creamLines;
}

struct Face
{
    float eyeSpacing;
    float faceLine;
    float eyeLine;
    juce::Colour lines;
};

Face makeFace (const Figure& f)
{
    // On a bottle the face sits lower, on the body below the shoulders. The eyes are 9 units above
    // the mouth line and 0.17 w either side of the centre.
    const auto faceLine = f.drink.kind == bottle ? -0.32f * f.drink.height : -0.48f * f.drink.height;
    return { 0.17f * f.drink.width, faceLine, faceLine - 9.0f, faceLineColour (f) };
}

void drawCheeks (juce::Graphics& g, const Figure& f, const Face& face)
{
    // Blush opacity grows from 0.35 at rest to 0.8 at level 1.
    g.setColour (juce::Colour (0xffff8f8f).withAlpha (0.35f + 0.45f * f.level));
    g.fillEllipse (-face.eyeSpacing - 11.0f, face.eyeLine + 6.0f, 9.0f, 5.5f);
    g.fillEllipse (face.eyeSpacing + 2.0f, face.eyeLine + 6.0f, 9.0f, 5.5f);
}

void drawBurpingFace (juce::Graphics& g, const Figure& f, const Face& face, float vowel)
{
    const auto a = face.eyeSpacing;
    const auto y = face.eyeLine;

    // Two chevrons pointing inward, > <, for eyes squeezed shut.
    juce::Path squeezedEyes;
    squeezedEyes.startNewSubPath (-a - 4.0f, y - 4.0f);
    squeezedEyes.lineTo (3.0f - a, y);
    squeezedEyes.lineTo (-a - 4.0f, y + 4.0f);
    squeezedEyes.startNewSubPath (a + 4.0f, y - 4.0f);
    squeezedEyes.lineTo (a - 3.0f, y);
    squeezedEyes.lineTo (a + 4.0f, y + 4.0f);

    g.setColour (face.lines);
    g.strokePath (squeezedEyes, juce::PathStrokeType (2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // The vowel value picks a row of mouthSizes. The height scales with level, so the mouth opens
    // wider the harder the figure burps, and the wobble factor ranges from 0.7 to 1.0.
    const auto& mouth = mouthSizes[(size_t) vowelIndexFor (vowel)];
    const auto wobble = 0.85f + 0.15f * std::sin (3.1f * f.phase + f.i);
    const auto mw = mouth.width * wobble;
    const auto mh = mouth.height * f.level * wobble;
    const auto top = face.faceLine + 4.0f;

    g.setColour (juce::Colour (0xff3a0d12));
    g.fillEllipse (-0.5f * mw, top - 0.3f * mh, mw, mh);
    g.setColour (juce::Colour (0xffe0606a));
    g.fillEllipse (-0.3f * mw, top + 0.35f * mh, 0.6f * mw, 0.35f * mh);
}

void drawCalmFace (juce::Graphics& g, const Face& face)
{
    for (auto x : { -face.eyeSpacing, face.eyeSpacing })
    {
        g.setColour (Palette::white);
        g.fillEllipse (x - 5.0f, face.eyeLine - 5.0f, 10.0f, 10.0f);
        g.setColour (darkLines);
        // Each pupil sits slightly right of and above its eye's centre.
        g.fillEllipse (x - 1.0f, face.eyeLine - 3.0f, 5.0f, 5.5f);
    }

    juce::Path smile;
    // Angles run clockwise from 12 o'clock, so 0.6π to 1.4π is the lower arc around 6 o'clock,
    // which makes a smile.
    smile.addCentredArc (0.0f, face.faceLine + 2.0f, 7.0f, 5.0f, 0.0f,
                         0.6f * juce::MathConstants<float>::pi, 1.4f * juce::MathConstants<float>::pi, true);

    g.setColour (face.lines);
    g.strokePath (smile, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawFace (juce::Graphics& g, const Figure& f, float vowel)
{
    const auto face = makeFace (f);
    drawCheeks (g, f, face);

    // Above 0.35 the calm face gives way to the burping one; the cheeks show with both.
    if (f.level > 0.35f)
        drawBurpingFace (g, f, face, vowel);
    else
        drawCalmFace (g, face);
}

void drawBurpRings (juce::Graphics& g, const Figure& f)
{
    // Higher columns burp in quicker succession.
    const auto speed = 1.0f + 0.08f * f.i;

    for (int j = 0; j < 6; ++j)
    {
        // Each ring's t runs from 0 to 1, taking it from 14 to 60 units above the rim, growing its
        // radius from 3 to 10 and fading it out. Column 6 runs 1.48 times as fast as column 0.
        const auto t = frac (0.07f * f.phase * speed + (float) j / 6.0f);
        const auto r = 7.0f * t + 3.0f;
        const auto drift = 10.0f * std::sin (1.9f * (float) j + 0.6f * f.phase);
        // Alternate rings sit 6 units either side of a sideways drift of up to ±10.
        const auto x = j % 2 == 1 ? drift + 6.0f : drift - 6.0f;
        const auto y = -f.drink.height - 14.0f - 46.0f * t;

        g.setColour (Palette::white.withAlpha ((1.0f - t) * f.level * 0.7f));
        g.drawEllipse (x - r, y - r, 2.0f * r, 2.0f * r, 1.6f);
    }
}
} // namespace

//==============================================================================
float drinkScale (int column) noexcept
{
    // Linear, from 1 at column 0 down to 0.62 at column 6.
    return 1.0f - (float) column * 0.38f / 6.0f;
}

juce::Path makeDrinkPath (const Drink& drink)
{
    const auto w = drink.width;
    const auto h = drink.height;

    switch (drink.kind)
    {
        case barrel:           return makeBarrelPath (w, h);
        case mug:              return makeTaperedGlassPath (w, h, 1.0f);
        case wheatGlass:       return makeWheatGlassPath (w, h);
        case steepTaperGlass:  return makeTaperedGlassPath (w, h, 0.62f);
        case slightTaperGlass: return makeTaperedGlassPath (w, h, 0.86f);
        case bottle:           return makeBottlePath (w, h);
        // Any other kind gives an empty path.
        default:               return {};
    }
}

void BarCounter::drawDrink (juce::Graphics& g, juce::Point<float> base, float scale, int index, float level)
{
    // index must be a column from 0 to 6; the same index picks the drink and offsets its
    // animation.
    const auto& drink = drinkTable[(size_t) index];
    const auto figure = makeFigure (drink, index, level, phase);
    const auto vowel = vowelValue->load();

    // Restores the transform and clip once the figure is done, so the next figure starts from the
    // counter's own frame.
    const juce::Graphics::ScopedSaveState figureState (g);

    // The shadow stays on the counter while the figure rocks above it.
    drawShadow (g, base, scale, drink.width);
    g.addTransform (wobbleTransform (figure, base, scale));

    const auto outline = makeDrinkPath (drink);

    // Drawn first so that the mug's body covers the handle's inner end.
    if (drink.kind == mug)
        drawHandle (g, figure);

    drawVessel (g, figure, outline);
    drawFoamCrown (g, figure);
    drawFace (g, figure, vowel);

    // The same 0.03 threshold below which a bottle stays capped.
    if (level > 0.03f)
        drawBurpRings (g, figure);
}
