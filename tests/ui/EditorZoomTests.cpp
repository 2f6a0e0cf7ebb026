/*
 * Checks the editor zoom helpers. Each of three zoom steps maps between its item id and its factor
 * in both directions, sets the editor size, and that width sets the panel scale. Off-step factors,
 * NaN and unknown ids map to 0.
 */
#include "ui/EditorZoom.h"

#include <gtest/gtest.h>

#include <limits>

TEST (EditorZoom, EachStepSizesTheEditorAndScalesThePanel)
{
    struct Case
    {
        int itemId;
        float zoom;
        int width, height;
        float panelScale;
    };
    // Sizes are 864 × 504 times the factor, so 1.25 gives 1080 × 630. Each panel scale is the
    // width over 720, so 1296 / 720 = 1.8.
    const Case cases[] = {
        { 1, 1.0f, 864, 504, 1.2f },
        { 2, 1.25f, 1080, 630, 1.5f },
        { 3, 1.5f, 1296, 756, 1.8f },
    };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (zoomFactorForItemId (c.itemId), c.zoom);
        EXPECT_EQ (zoomItemIdForFactor (c.zoom), c.itemId);
        EXPECT_EQ (editorSizeForZoom (c.zoom), juce::Point<int> (c.width, c.height)) << c.zoom;
        EXPECT_FLOAT_EQ (panelScaleForEditorWidth (c.width), c.panelScale) << c.zoom;
    }
}

TEST (EditorZoom, OffStepFactorsAndUnknownItems)
{
    EXPECT_EQ (zoomItemIdForFactor (1.009f), 1) << "within 0.01 of a step";
    EXPECT_EQ (zoomItemIdForFactor (1.3f), 0);
    EXPECT_EQ (zoomItemIdForFactor (std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ (zoomPercentText (1.3f), "130 %");
    // 0.875 is 87.5 %, which the text rounds up to 88.
    EXPECT_EQ (zoomPercentText (0.875f), "88 %");

    for (const int id : { 0, -1, 4 })
        EXPECT_EQ (zoomFactorForItemId (id), 0.0f) << id;

    EXPECT_EQ (panelScaleForEditorWidth (0), 0.0f);
    EXPECT_EQ (panelScaleForEditorWidth (-5), 0.0f);
}
