#include "SecondaryWindow.h"

#include "Palette.h"

SecondaryWindow::SecondaryWindow (const juce::String& title, int requiredButtons, std::function<void()> onCloseToCall)
    : juce::DocumentWindow (title, Palette::background, requiredButtons, true),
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

void SecondaryWindow::closeButtonPressed()
{
    if (onClose)
        onClose();
}
