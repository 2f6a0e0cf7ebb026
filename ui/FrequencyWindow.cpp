#include "FrequencyWindow.h"

#include "FrequencyPanel.h"
#include "Palette.h"
#include "WindowPlacement.h"

FrequencyWindow::FrequencyWindow (ZeqDefeedbackProcessor& processor, juce::Component* caller,
                                  std::function<void()> onCloseToCall)
    : juce::DocumentWindow (juce::String::fromUTF8 ("Zeq Quellor · Frecuencias"), Palette::background,
                            juce::DocumentWindow::allButtons, true),
      onClose (std::move (onCloseToCall))
{
    setLookAndFeel (&sharedLookAndFeel.get());
    setUsingNativeTitleBar (false);
    setContentOwned (new FrequencyPanel (processor), false);
    setResizable (true, false);
    setResizeLimits (minWidthPx, minHeightPx, maxWidthPx, maxHeightPx);

    const int height = WindowPlacement::frequencyWindowHeight (WindowPlacement::userAreaForCaller (caller));
    setBounds (WindowPlacement::openingBounds (caller, openingWidthPx, height));
    WindowPlacement::keepOnScreen (*this);
    setVisible (true);
}

FrequencyWindow::~FrequencyWindow()
{
    // The panel goes while the look-and-feel it was drawn with is still set.
    clearContentComponent();
    setLookAndFeel (nullptr);
}

void FrequencyWindow::closeButtonPressed()
{
    if (onClose)
        onClose();
}
