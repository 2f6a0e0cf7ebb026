#pragma once

#include "ZeqLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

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
    /** The window is not on the desktop until showOnDesktop(). */
    SecondaryWindow (const juce::String& title, int requiredButtons, std::function<void()> onClose);

    /** Creates the desktop window with the content, style and bounds set by now, and
        shows it: the window manager sees it once, as it is. */
    void showOnDesktop();

private:
    juce::SharedResourcePointer<ZeqLookAndFeel> sharedLookAndFeel;
    std::function<void()> onClose;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SecondaryWindow)
};

/** The onClose for a secondary window its owner holds in owner.*window: the window is
    deleted one message later, never inside its own close button, and not at all if the
    owner has gone by then. Message thread. */
template <typename Owner, typename Window>
std::function<void()> deleteWindowLater (Owner& owner, std::unique_ptr<Window> Owner::*window)
{
    return [safeOwner = juce::Component::SafePointer<Owner> (&owner), window]
    {
        juce::MessageManager::callAsync ([safeOwner, window]
        {
            if (auto* ownerNow = safeOwner.getComponent())
                (ownerNow->*window).reset();
        });
    };
}
