/*
 * Placement rules for the secondary windows. The pure functions take a window rectangle and a
 * display's user area and return new bounds. The desktop-facing functions pick a display through
 * juce::Desktop and apply those rules to a live component. The two clamps behave differently.
 * keepBelowTopCut both moves and shrinks a window, while keepGrownWindowInside only moves it,
 * keeping its size.
 */
#include "WindowPlacement.h"

namespace WindowPlacement
{
juce::Rectangle<int> keepBelowTopCut (juce::Rectangle<int> window, juce::Rectangle<int> userArea)
{
    const int top = userArea.getY() + topCutPx;
    // Clamped at zero, so a user area no taller than the cut leaves no height and pins the window
    // to the cut line.
    const int available = std::max (0, userArea.getHeight() - topCutPx);
    // The upper bound never drops below the area's left edge. Example: area x 0 width 1000 and a
    // 400 wide window at x 900 clamp to x 600; a 1200 wide window clamps to x 0.
    const int x = juce::jlimit (userArea.getX(), userArea.getX() + std::max (0, userArea.getWidth() - window.getWidth()),
                                window.getX());
    const int y = juce::jlimit (top, top + std::max (0, available - window.getHeight()), window.getY());
    // The size is cut only after the position is chosen from the uncut size, so an oversized
    // window starts at the area's left or top edge and is trimmed to fit.
    return { x, y, std::min (window.getWidth(), userArea.getWidth()), std::min (window.getHeight(), available) };
}

juce::Rectangle<int> centredOn (juce::Point<int> centre, int width, int height)
{
    // Integer halving rounds toward zero. Example: width 401 centred on x 500 gives left 300 and
    // right 701.
    return { centre.x - width / 2, centre.y - height / 2, width, height };
}

int frequencyWindowHeight (std::optional<juce::Rectangle<int>> userArea)
{
    if (! userArea)
        return 760;
    // Example: a 900 px area gives 852, clamped to 820; a 700 px area gives 652.
    return juce::jlimit (620, 820, userArea->getHeight() - 48);
}

std::optional<juce::Rectangle<int>> userAreaForCaller (juce::Component* caller)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = (caller != nullptr && caller->isShowing())
                              ? displays.getDisplayForRect (caller->getScreenBounds())
                              : displays.getPrimaryDisplay();
    if (display == nullptr)
        return std::nullopt;
    return display->userArea;
}

juce::Rectangle<int> openingBounds (juce::Component* caller, int width, int height)
{
    // This centres on the caller's top-level window, not on the caller itself, so a small control
    // opens the window over the whole editor.
    if (caller != nullptr && caller->isShowing())
        return centredOn (caller->getTopLevelComponent()->getScreenBounds().getCentre(), width, height);

    if (const auto* main = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return centredOn (main->userArea.getCentre(), width, height);

    return { width, height };
}

juce::Rectangle<int> keepGrownWindowInside (juce::Rectangle<int> window, juce::Rectangle<int> userArea)
{
    const auto fit = [] (int position, int size, int areaStart, int areaSize)
    {
        // A window already inside is left untouched, even if it sits closer than the margin to an
        // edge.
        if (position >= areaStart && position + size <= areaStart + areaSize)
            return position;
        // The margin applies only when the window fits with 12 px on both sides. Example: area
        // 0..1000 and width 980 gives margin 0, lowest 0, highest 20. Width 1200 makes highest
        // max(0, -200), which pins the window to 0.
        const int margin = size <= areaSize - 2 * insideMarginPx ? insideMarginPx : 0;
        const int lowest = areaStart + margin;
        const int highest = std::max (lowest, areaStart + areaSize - margin - size);
        return juce::jlimit (lowest, highest, position);
    };
    return window.withPosition (fit (window.getX(), window.getWidth(), userArea.getX(), userArea.getWidth()),
                                fit (window.getY(), window.getHeight(), userArea.getY(), userArea.getHeight()));
}

void keepGrownWindowOnScreen (juce::Component& window)
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window.getBounds()))
        window.setTopLeftPosition (keepGrownWindowInside (window.getBounds(), display->userArea).getPosition());
}

void keepOnScreen (juce::Component& window)
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window.getBounds()))
        window.setBounds (keepBelowTopCut (window.getBounds(), display->userArea));
}
} // namespace WindowPlacement
