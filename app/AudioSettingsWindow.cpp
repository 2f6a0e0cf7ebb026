#include "AudioSettingsWindow.h"

#include "ui/Palette.h"

AudioSettingsWindow::AudioSettingsWindow (juce::AudioDeviceManager& deviceManager, juce::Component* centreAround,
                                          std::function<void()> closeAction)
    : juce::DocumentWindow ("Audio y MIDI", Palette::background, juce::DocumentWindow::closeButton, true),
      onClose (std::move (closeAction))
{
    setLookAndFeel (&sharedLookAndFeel.get());
    setUsingNativeTitleBar (false);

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
    setVisible (true);
}

AudioSettingsWindow::~AudioSettingsWindow()
{
    // The selector first, while the look-and-feel it was drawn with is still set.
    clearContentComponent();
    setLookAndFeel (nullptr);
}

void AudioSettingsWindow::closeButtonPressed()
{
    if (onClose)
        onClose();
}
