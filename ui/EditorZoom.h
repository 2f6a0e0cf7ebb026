#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** The window zoom: its three steps and the sizes and scales that follow from them.
    Plain functions of their arguments; any thread, used on the message thread. */

/** The zoom factors of the zoom box's items 1, 2 and 3 ("100 %", "125 %", "150 %"). */
inline constexpr std::array<float, 3> zoomSteps { 1.0f, 1.25f, 1.5f };

/** The editor's size at zoom 1.0 and the main panel's fixed logical size. */
inline constexpr int editorDesignWidth = 864;
inline constexpr int editorDesignHeight = 504;
inline constexpr int panelLogicalWidth = 720;
inline constexpr int panelLogicalHeight = 420;

/** The desktop editor's size at a zoom factor: 864 x 504 times the factor, rounded. */
juce::Point<int> editorSizeForZoom (float zoom) noexcept;

/** The uniform scale that spreads the 720-pixel panel across an editor of this width;
    0 for a width that is not positive (the panel then keeps its transform). */
float panelScaleForEditorWidth (int editorWidth) noexcept;

/** The zoom box item (1..3) showing this factor, or 0 when no step is within 0.01. */
int zoomItemIdForFactor (float zoom) noexcept;

/** The factor of a zoom box item, or 0 for an id outside 1..3. */
float zoomFactorForItemId (int itemId) noexcept;

/** What the zoom box shows for a factor off the steps: "130 %". */
juce::String zoomPercentText (float zoom);
