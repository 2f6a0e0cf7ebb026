/*
 * Builds the frequencies window around a new FrequencyPanel it owns. It sets the resize limits,
 * sizes the window to the caller's display, keeps it on screen and shows it.
 */
#include "FrequencyWindow.h"

#include "FrequencyPanel.h"
#include "WindowPlacement.h"

FrequencyWindow::FrequencyWindow (ZeqDefeedbackProcessor& processor, juce::Component* caller,
                                  std::function<void()> onClose)
    : SecondaryWindow (juce::String::fromUTF8 ("Zeq Quellor · Frecuencias"), juce::DocumentWindow::allButtons,
                       std::move (onClose))
{
    // With false, the window keeps the size it is given and the panel is laid out to fit it.
    setContentOwned (new FrequencyPanel (processor), false);
    setResizable (true, false);
    setResizeLimits (minWidthPx, minHeightPx, maxWidthPx, maxHeightPx);

    // Only the height is fitted to the display's user area; the opening width is fixed.
    const int height = WindowPlacement::frequencyWindowHeight (WindowPlacement::userAreaForCaller (caller));
    setBounds (WindowPlacement::openingBounds (caller, openingWidthPx, height));
    WindowPlacement::keepOnScreen (*this);
    showOnDesktop();
}
