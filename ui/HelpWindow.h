#pragma once

#include "SecondaryWindow.h"

#include <functional>

/**
    The fixed-size help window. It never deletes itself: its close button calls onClose,
    and the owner deletes it later from the message loop. Message thread only.
*/
class HelpWindow : public SecondaryWindow
{
public:
    /** Opens centred on the caller's window (or on the main display when the caller is
        null or hidden) and visible. */
    HelpWindow (juce::Component* caller, std::function<void()> onClose);

    static constexpr int widthPx = 780;
    static constexpr int heightPx = 540;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpWindow)
};
