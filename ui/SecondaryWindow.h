#pragma once

#include "ZeqLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    The frame every secondary window shares: the program's title bar and look-and-feel,
    and a close button that never deletes the window. It only calls onClose; the owner
    deletes the window later from the message loop. The content a subclass sets goes
    before the look-and-feel it was drawn with. Message thread only.
*/
class SecondaryWindow : public juce::DocumentWindow
{
public:
    ~SecondaryWindow() override;

    /** Calls onClose, if there is one, and nothing else. */
    void closeButtonPressed() override;

protected:
    SecondaryWindow (const juce::String& title, int requiredButtons, std::function<void()> onClose);

private:
    juce::SharedResourcePointer<ZeqLookAndFeel> sharedLookAndFeel;
    std::function<void()> onClose;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SecondaryWindow)
};
