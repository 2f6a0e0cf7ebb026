#pragma once

#include "ZeqLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    The fixed-size help window. It never deletes itself: its close button calls onClose,
    and the owner deletes it later from the message loop. Message thread only.
*/
class HelpWindow : public juce::DocumentWindow
{
public:
    /** Opens centred on the caller's window (or on the main display when the caller is
        null or hidden) and visible. */
    HelpWindow (juce::Component* caller, std::function<void()> onClose);
    ~HelpWindow() override;

    void closeButtonPressed() override;

    static constexpr int widthPx = 780;
    static constexpr int heightPx = 540;

private:
    juce::SharedResourcePointer<ZeqLookAndFeel> sharedLookAndFeel;
    std::function<void()> onClose;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpWindow)
};
