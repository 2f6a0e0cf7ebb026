#pragma once

#include "SecondaryWindow.h"

#include <functional>

class ZeqDefeedbackProcessor;

/**
    The resizable frequencies window around a FrequencyPanel. It never deletes itself:
    its close button calls onClose, and the owner deletes it later from the message loop.
    Message thread only.
*/
class FrequencyWindow : public SecondaryWindow
{
public:
    /** Opens 1040 px wide, as high as the caller's display allows, centred on the
        caller's window (or on the main display when the caller is null or hidden). */
    FrequencyWindow (ZeqDefeedbackProcessor& processor, juce::Component* caller, std::function<void()> onClose);

    static constexpr int openingWidthPx = 1040;
    static constexpr int minWidthPx = 940;
    static constexpr int minHeightPx = 620;
    static constexpr int maxWidthPx = 3000;
    static constexpr int maxHeightPx = 2400;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrequencyWindow)
};
