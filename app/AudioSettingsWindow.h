#pragma once

#include "ui/SecondaryWindow.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>

/*
    The "Audio y MIDI" window: the framework's device selector for the running device
    manager, two inputs and two outputs as stereo pairs, no MIDI. Changes act on the
    running device at once. It never deletes or hides itself: its close button only
    calls onClose, and the owner deletes it on a later pass of the message loop.
*/
class AudioSettingsWindow : public SecondaryWindow
{
public:
    /** Message thread. Centred on centreAround (or the screen when null) and shown. */
    AudioSettingsWindow (juce::AudioDeviceManager& deviceManager, juce::Component* centreAround,
                         std::function<void()> onClose);

    static constexpr int contentWidth = 540;
    static constexpr int contentHeight = 460;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioSettingsWindow)
};
