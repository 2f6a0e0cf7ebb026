#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** Where the secondary windows open and how they stay on screen. The pure rules take
    hand-made rectangles; the others ask the desktop. Message thread. */
namespace WindowPlacement
{
/** Space kept free at the top of the user area, so a title bar never hides under a
    system bar or off screen. */
inline constexpr int topCutPx = 32;

/** The bounds moved into the user area less its top 32 px, and cut to its size. */
juce::Rectangle<int> keepBelowTopCut (juce::Rectangle<int> window, juce::Rectangle<int> userArea);

/** Window bounds of the given size centred on a point. */
juce::Rectangle<int> centredOn (juce::Point<int> centre, int width, int height);

/** The frequencies window's opening height: the user area's height less 48, within
    620..820; 760 when there is no display. */
int frequencyWindowHeight (std::optional<juce::Rectangle<int>> userArea);

/** The user area of the display that shows the caller, or of the main display when the
    caller is null or not showing; none without a display. */
std::optional<juce::Rectangle<int>> userAreaForCaller (juce::Component* caller);

/** Opening bounds: centred on the caller's top-level window when the caller is showing,
    else centred in the main display's user area (at the origin without a display). */
juce::Rectangle<int> openingBounds (juce::Component* caller, int width, int height);

/** Margin the framework leaves when it centres a window near a screen edge. */
inline constexpr int insideMarginPx = 12;

/** Where a window that has grown in place goes: left alone when it lies in the user
    area; else, on each axis where it runs out, moved just enough to lie 12 px inside
    the area (up to its edge when the margin leaves too little room, to its start when
    the window is larger than the area). Its size is kept. */
juce::Rectangle<int> keepGrownWindowInside (juce::Rectangle<int> window, juce::Rectangle<int> userArea);

/** Moves a desktop window that has grown by keepGrownWindowInside, in the user area of
    the display that holds most of it; leaves it alone when no display holds it. */
void keepGrownWindowOnScreen (juce::Component& window);

/** Moves and cuts a desktop window into the user area of the display that holds it,
    below the top cut; leaves it alone when no display holds it. */
void keepOnScreen (juce::Component& window);
} // namespace WindowPlacement
