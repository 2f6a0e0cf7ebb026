/*
 * Builds the fixed-size help window around a new HelpPanel it owns, places it by the caller, keeps
 * it on screen and shows it.
 */
#include "HelpWindow.h"

#include "HelpPanel.h"
#include "WindowPlacement.h"

HelpWindow::HelpWindow (juce::Component* caller, std::function<void()> onClose)
    : SecondaryWindow (juce::String::fromUTF8 ("Zeq Quellor · Ayuda"), juce::DocumentWindow::closeButton,
                       std::move (onClose))
{
    setContentOwned (new HelpPanel(), false);
    setResizable (false, false);

    setBounds (WindowPlacement::openingBounds (caller, widthPx, heightPx));
    WindowPlacement::keepOnScreen (*this);
    showOnDesktop();
}
