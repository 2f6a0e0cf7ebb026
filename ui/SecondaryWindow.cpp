#include "SecondaryWindow.h"

#include "Palette.h"

SecondaryWindow::SecondaryWindow (const juce::String& title, int requiredButtons, std::function<void()> onCloseToCall)
    // Not on the desktop yet: the framework maps a desktop window each time it recreates
    // it (size limits, resizability), even while it is hidden and 1 x 1 at the screen's
    // corner. A slow window manager then takes that first state for the window's own and
    // reports it back after the real size and place, and the window shrinks to a sliver.
    : juce::DocumentWindow (title, Palette::background, requiredButtons, false),
      onClose (std::move (onCloseToCall))
{
    setLookAndFeel (&sharedLookAndFeel.get());
    setUsingNativeTitleBar (false);
}

SecondaryWindow::~SecondaryWindow()
{
    // The content goes while the look-and-feel it was drawn with is still set.
    clearContentComponent();
    setLookAndFeel (nullptr);
}

void SecondaryWindow::showOnDesktop()
{
    addToDesktop();
    setVisible (true);
}

void SecondaryWindow::closeButtonPressed()
{
    if (onClose)
        onClose();
}
