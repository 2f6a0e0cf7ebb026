#include "AudioSettingsWindow.h"

AudioSettingsWindow::AudioSettingsWindow (juce::AudioDeviceManager& deviceManager, juce::Component* centreAround,
                                          std::function<void()> onClose)
    : SecondaryWindow ("Audio y MIDI", juce::DocumentWindow::closeButton, std::move (onClose))
{
    // Sample rate and buffer size shown directly: there is no "advanced" button.
    auto selector = std::make_unique<juce::AudioDeviceSelectorComponent> (deviceManager, 0, 2, 0, 2, false, false, true, false);
    selector->setSize (contentWidth, contentHeight);
    setContentOwned (selector.release(), true);

    setResizable (false, false);

    // The framework would pick the active window when given none; the screen it is then.
    if (centreAround != nullptr)
        centreAroundComponent (centreAround, getWidth(), getHeight());
    else
        centreWithSize (getWidth(), getHeight());
    showOnDesktop();
}
