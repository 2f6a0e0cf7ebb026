/*
 * Turns a zoom factor into the editor's size and the panel's scale, and maps factors to and from
 * the zoom box's item ids and text. Each function uses only its argument and the header's
 * constants.
 */
#include "EditorZoom.h"

#include <cmath>

juce::Point<int> editorSizeForZoom (float zoom) noexcept
{
    return { juce::roundToInt (static_cast<float> (editorDesignWidth) * zoom),
             juce::roundToInt (static_cast<float> (editorDesignHeight) * zoom) };
}

float panelScaleForEditorWidth (int editorWidth) noexcept
{
    // An editor 1080 pixels wide gives 1080 / 720 = 1.5.
    return editorWidth > 0 ? static_cast<float> (editorWidth) / static_cast<float> (panelLogicalWidth) : 0.0f;
}

int zoomItemIdForFactor (float zoom) noexcept
{
    for (size_t i = 0; i < zoomSteps.size(); ++i)
        if (std::abs (zoomSteps[i] - zoom) < 0.01f)
            return static_cast<int> (i) + 1;
    return 0;
}

float zoomFactorForItemId (int itemId) noexcept
{
    return itemId >= 1 && itemId <= static_cast<int> (zoomSteps.size()) ? zoomSteps[static_cast<size_t> (itemId - 1)] : 0.0f;
}

juce::String zoomPercentText (float zoom)
{
    return juce::String (juce::roundToInt (zoom * 100.0f)) + " %";
}
