// The drink table and the vessel outlines.

#include "DrinkFigures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace
{
// The outline's true extent: JUCE's own path bounds include curve control points.
juce::Rectangle<float> flattenedBounds (const juce::Path& path)
{
    juce::PathFlatteningIterator it (path, {}, 0.05f);
    auto left = std::numeric_limits<float>::max(), top = left;
    auto right = std::numeric_limits<float>::lowest(), bottom = right;

    while (it.next())
    {
        left = std::min ({ left, it.x1, it.x2 });
        right = std::max ({ right, it.x1, it.x2 });
        top = std::min ({ top, it.y1, it.y2 });
        bottom = std::max ({ bottom, it.y1, it.y2 });
    }

    return juce::Rectangle<float>::leftTopRightBottom (left, top, right, bottom);
}
} // namespace

TEST (DrinkFigures, NamesTheSevenDrinksInUtf8)
{
    const char* const names[] = { "Bierfass", "Ma\xc3\x9f" "krug", "Wei\xc3\x9f" "bier", "Pils", "Cola", "Limo", "Sprudel" };

    ASSERT_EQ (drinkTable.size(), 7u);

    for (size_t i = 0; i < drinkTable.size(); ++i)
        EXPECT_EQ (juce::String::fromUTF8 (drinkTable[i].name), juce::String::fromUTF8 (names[i])) << "column " << i;

    EXPECT_EQ (juce::String::fromUTF8 (drinkTable[1].name).length(), 7);
}

TEST (DrinkFigures, OutlinesStandOnTheirBottomCentreWithTheRimAtMinusHeight)
{
    // Half widths of the widest point, as multiples of the drink's width: the
    // barrel bulges to 0.525, the wheat glass flares just past its rim, the
    // rounded rims of the tapered glasses stay a little inside 0.5.
    struct Case
    {
        size_t column;
        float halfWidth;
    };

    for (const auto& c : { Case { 0, 0.525f }, Case { 1, 0.5f }, Case { 2, 0.509f }, Case { 3, 0.5f },
                           Case { 4, 0.5f }, Case { 5, 0.5f }, Case { 6, 0.5f } })
    {
        const auto& drink = drinkTable[c.column];
        const auto bounds = flattenedBounds (makeDrinkPath (drink));
        const auto half = c.halfWidth * drink.width;

        EXPECT_NEAR (bounds.getX(), -half, 1.0f) << drink.name;
        EXPECT_NEAR (bounds.getRight(), half, 1.0f) << drink.name;
        EXPECT_NEAR (bounds.getY(), -drink.height, 0.01f) << drink.name;
        EXPECT_NEAR (bounds.getBottom(), 0.0f, 0.01f) << drink.name;
    }
}

TEST (DrinkFigures, ShapesEachKindOfVessel)
{
    // Points just inside and just outside an edge at a given height, in
    // multiples of the drink's width and height.
    struct Case
    {
        size_t column;
        float edgeX;
        float y;
    };

    const Case cases[] = {
        { 0, 0.42f, -0.01f },  // barrel: bottom 0.84 wide...
        { 0, 0.525f, -0.5f },  // ...bulging at mid-height
        { 1, 0.5f, -0.5f },    // mug: straight sides
        { 2, 0.3f, -0.02f },   // wheat glass: narrow foot
        { 3, 0.405f, -0.5f },  // tapering to 0.62
        { 4, 0.465f, -0.5f },  // tapering to 0.86
        { 5, 0.5f, -0.3f },    // bottle body...
        { 5, 0.18f, -0.9f },   // ...and neck
        { 6, 0.18f, -0.9f },
    };

    for (const auto& c : cases)
    {
        const auto& drink = drinkTable[c.column];
        const auto path = makeDrinkPath (drink);
        const auto x = c.edgeX * drink.width;
        const auto y = c.y * drink.height;

        EXPECT_TRUE (path.contains (x - 1.0f, y, 0.05f)) << drink.name << " at " << c.y;
        EXPECT_TRUE (path.contains (-x + 1.0f, y, 0.05f)) << drink.name << " at " << c.y;
        EXPECT_FALSE (path.contains (x + 1.0f, y, 0.05f)) << drink.name << " at " << c.y;
        EXPECT_FALSE (path.contains (-x - 1.0f, y, 0.05f)) << drink.name << " at " << c.y;
    }
}

TEST (DrinkFigures, ShrinksTheDrinksTowardTheHighOctaves)
{
    struct Case
    {
        int column;
        float scale;
    };

    for (const auto& c : { Case { 0, 1.0f }, Case { 3, 0.81f }, Case { 6, 0.62f } })
        EXPECT_NEAR (drinkScale (c.column), c.scale, 1.0e-6f) << "column " << c.column;
}
