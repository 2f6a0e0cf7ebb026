/*
 * Tests the window placement rules against tables of user area, window and expected rectangle:
 * keeping windows below a top strip, choosing the frequency window's height, centring on a point,
 * and moving a grown window back inside. Rectangles are compared as strings, so a failure prints
 * both rectangles in readable form.
 */
#include "ui/WindowPlacement.h"

#include <gtest/gtest.h>

namespace
{
juce::String describe (juce::Rectangle<int> r)
{
    return r.toString();
}
} // namespace

TEST (WindowPlacement, WindowsAreKeptBelowTheTopCutInsideTheUserArea)
{
    struct Case
    {
        const char* what;
        juce::Rectangle<int> userArea, window, expected;
    };
    // In these cases the top cut lies 32 px below the user area's top: y 10 moves to 32, and on
    // the offset display y 0 moves to 40 + 32 = 72. A window past the right is moved in (1500 +
    // 780 > 1920 gives x 1140), and a window too large is shrunk to the area.
    const Case cases[] = {
        { "inside: unchanged", { 0, 0, 1920, 1040 }, { 100, 200, 780, 540 }, { 100, 200, 780, 540 } },
        { "above the top cut", { 0, 0, 1920, 1040 }, { 100, 10, 780, 540 }, { 100, 32, 780, 540 } },
        { "off the left and the bottom", { 0, 0, 1920, 1040 }, { -300, 900, 780, 540 }, { 0, 500, 780, 540 } },
        { "off the right", { 0, 0, 1920, 1040 }, { 1500, 300, 780, 540 }, { 1140, 300, 780, 540 } },
        { "offset display", { 1920, 40, 1280, 984 }, { 1800, 0, 1040, 820 }, { 1920, 72, 1040, 820 } },
        // A user area 500 px high leaves 468 px: the window shrinks to that, its top 32 px
        // below the user area's top.
        { "too high for the area", { 0, 0, 1920, 500 }, { 570, -20, 780, 540 }, { 570, 32, 780, 468 } },
        { "too wide and too high", { 0, 0, 900, 600 }, { 50, 50, 1040, 820 }, { 0, 32, 900, 568 } },
        { "area lower than the cut", { 0, 0, 800, 20 }, { 10, 10, 780, 540 }, { 10, 32, 780, 0 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (describe (WindowPlacement::keepBelowTopCut (c.window, c.userArea)), describe (c.expected)) << c.what;
}

TEST (WindowPlacement, FrequencyWindowHeightFollowsTheUserArea)
{
    struct Case
    {
        std::optional<juce::Rectangle<int>> userArea;
        int expected;
    };
    // The expected heights are the user area's height less 48, capped at 820 and floored at 620:
    // 700 gives 652, 868 gives 820 and 600 gives 620. With no display the height is 760.
    const Case cases[] = {
        { juce::Rectangle<int> (0, 0, 1920, 1000), 820 },
        { juce::Rectangle<int> (0, 0, 1920, 868), 820 },
        { juce::Rectangle<int> (0, 0, 1920, 700), 652 },
        { juce::Rectangle<int> (0, 0, 1920, 600), 620 },
        { juce::Rectangle<int> (0, 40, 1920, 668), 620 },
        { std::nullopt, 760 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (WindowPlacement::frequencyWindowHeight (c.userArea), c.expected)
            << (c.userArea ? c.userArea->toString() : juce::String ("no display"));
}

TEST (WindowPlacement, CentredOnAPoint)
{
    // The top-left is the point less half the window's size, so 960 - 390 gives 570. Nothing is
    // clamped, so negative positions stand, and the odd height 761 counts as 380 above the centre,
    // which gives -330.
    EXPECT_EQ (describe (WindowPlacement::centredOn ({ 960, 540 }, 780, 540)), describe ({ 570, 270, 780, 540 }));
    EXPECT_EQ (describe (WindowPlacement::centredOn ({ 100, 50 }, 1040, 761)), describe ({ -420, -330, 1040, 761 }));
}

// The main window grows from its top-left corner when the zoom rises.
TEST (WindowPlacement, AGrownWindowMovesOnlyAsFarAsItRunsOut)
{
    struct Case
    {
        const char* what;
        juce::Rectangle<int> userArea, window, expected;
    };
    // These cases keep a 12 px margin only when a window has to move: 367 + 1298 runs past 1600,
    // so x becomes 1600 - 12 - 1298 = 290, while a window exactly touching the edges is left
    // alone. When the margin leaves no room, the window sits flush with the right and bottom edges
    // (2, 6), and a window larger than the area goes to the area's top-left.
    const Case cases[] = {
        { "fits where it is: unchanged", { 0, 0, 1600, 1000 }, { 150, 100, 1298, 784 }, { 150, 100, 1298, 784 } },
        { "touching the edges: unchanged", { 0, 0, 1600, 1000 }, { 302, 216, 1298, 784 }, { 302, 216, 1298, 784 } },
        // Centred at 100 % on a 1600 x 1000 screen, then grown to 150 %.
        { "past the right and the bottom", { 0, 0, 1600, 1000 }, { 367, 234, 1298, 784 }, { 290, 204, 1298, 784 } },
        { "past the right only", { 0, 0, 1600, 1000 }, { 400, 100, 1298, 784 }, { 290, 100, 1298, 784 } },
        { "off the left and the top", { 0, 0, 1600, 1000 }, { -40, -5, 866, 532 }, { 12, 12, 866, 532 } },
        { "offset display with a bar", { 1600, 30, 1280, 994 }, { 2200, 400, 1082, 658 }, { 1786, 354, 1082, 658 } },
        { "within the margin's room only", { 0, 0, 1300, 790 }, { 100, 50, 1298, 784 }, { 2, 6, 1298, 784 } },
        { "larger than the area", { 0, 0, 1280, 720 }, { 200, 100, 1298, 784 }, { 0, 0, 1298, 784 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (describe (WindowPlacement::keepGrownWindowInside (c.window, c.userArea)), describe (c.expected)) << c.what;
}
