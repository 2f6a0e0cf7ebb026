#include "HelpWindow.h"

#include "HelpPanel.h"
#include "Palette.h"
#include "WindowPlacement.h"

HelpWindow::HelpWindow (juce::Component* caller, std::function<void()> onCloseToCall)
    : juce::DocumentWindow (juce::String::fromUTF8 ("Zeq Quellor · Ayuda"), Palette::background,
                            juce::DocumentWindow::closeButton, true),
      onClose (std::move (onCloseToCall))
{
    setLookAndFeel (&sharedLookAndFeel.get());
    setUsingNativeTitleBar (false);
    setContentOwned (new HelpPanel(), false);
    setResizable (false, false);

    setBounds (WindowPlacement::openingBounds (caller, widthPx, heightPx));
    WindowPlacement::keepOnScreen (*this);
    setVisible (true);
}

HelpWindow::~HelpWindow()
{
    // The panel goes while the look-and-feel it was drawn with is still set.
    clearContentComponent();
    setLookAndFeel (nullptr);
}

void HelpWindow::closeButtonPressed()
{
    if (onClose)
        onClose();
}
