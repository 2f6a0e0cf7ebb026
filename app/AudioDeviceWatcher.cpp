#include "AudioDeviceWatcher.h"

#include <iostream>

AudioDeviceWatcher::AudioDeviceWatcher (juce::AudioDeviceManager& manager, int inputs, int outputs, Report reportLine,
                                        int retryMs)
    : deviceManager (manager),
      inputChannels (inputs),
      outputChannels (outputs),
      report (std::move (reportLine)),
      retryPeriodMs (juce::jmax (1, retryMs))
{
    if (! report)
        report = [] (const juce::String& line) { std::cerr << line << std::endl; };

    deviceManager.addChangeListener (this);
}

AudioDeviceWatcher::~AudioDeviceWatcher()
{
    stopTimer();
    deviceManager.removeChangeListener (this);
}

juce::String AudioDeviceWatcher::describeSetup (const juce::String& typeName,
                                                const juce::AudioDeviceManager::AudioDeviceSetup& setup)
{
    auto text = typeName;
    if (setup.outputDeviceName.isNotEmpty())
        text << ", output \"" << setup.outputDeviceName << "\"";
    if (setup.inputDeviceName.isNotEmpty())
        text << ", input \"" << setup.inputDeviceName << "\"";
    return text;
}

juce::String AudioDeviceWatcher::lostMessage (const juce::String& device, int retryMs)
{
    const auto period = retryMs % 1000 == 0 ? juce::String (retryMs / 1000) + " s" : juce::String (retryMs) + " ms";
    return "Zeq Quellor: the audio device stopped (" + device + "); trying to open it again every " + period + ".";
}

juce::String AudioDeviceWatcher::backMessage (const juce::String& device)
{
    return "Zeq Quellor: the audio device is running again (" + device + ").";
}

void AudioDeviceWatcher::changeListenerCallback (juce::ChangeBroadcaster*)
{
    check();
}

void AudioDeviceWatcher::timerCallback()
{
    check();
    if (waiting)
        tryToReopen();
}

void AudioDeviceWatcher::check()
{
    if (! waiting)
    {
        if (! deviceWasLost())
            return;

        waiting = true;
        lostTypeName = deviceManager.getCurrentAudioDeviceType();
        lostSetup = deviceManager.getAudioDeviceSetup();
        storedSetup = deviceManager.createStateXml();
        report (lostMessage (describeSetup (lostTypeName, lostSetup), retryPeriodMs));
        startTimer (retryPeriodMs);
        return;
    }

    // A device that plays again, or a set-up stored since, is the user's choice: leave it.
    if (isPlaying() || storedSetupChanged())
        stopWaiting();
}

bool AudioDeviceWatcher::deviceWasLost() const
{
    // Stopped while still current and asked for channels: every stop the device manager
    // makes itself either deletes the device, starts it again at once, or leaves it with
    // no channels (the user switched them all off).
    if (deviceManager.getCurrentAudioDevice() == nullptr || isPlaying())
        return false;

    const auto setup = deviceManager.getAudioDeviceSetup();
    return ! setup.inputChannels.isZero() || ! setup.outputChannels.isZero();
}

bool AudioDeviceWatcher::storedSetupChanged() const
{
    const auto now = deviceManager.createStateXml();
    if (now == nullptr || storedSetup == nullptr)
        return (now == nullptr) != (storedSetup == nullptr);
    return ! now->isEquivalentTo (storedSetup.get(), false);
}

bool AudioDeviceWatcher::lostDeviceIsListed() const
{
    for (auto* type : deviceManager.getAvailableDeviceTypes())
    {
        if (type->getTypeName() != lostTypeName)
            continue;

        // The device manager scans a type once; a JACK server that was down at that scan
        // (or at the settings window's) stays unlisted until someone scans again. While
        // the server is down, a scan is one failed connection attempt.
        type->scanForDevices();
        const auto listed = [type] (bool input, const juce::String& name)
        { return name.isEmpty() || type->getDeviceNames (input).contains (name); };
        return listed (true, lostSetup.inputDeviceName) && listed (false, lostSetup.outputDeviceName);
    }
    return false;
}

void AudioDeviceWatcher::tryToReopen()
{
    if (! lostDeviceIsListed())
        return;

    // The lost device object is left stopped in place; the device manager would take the
    // unchanged set-up for the running one and do nothing.
    deviceManager.closeAudioDevice();

    // The stored set-up keeps the input and output device names and the chosen channels
    // as the user set them; opening it again is what the start-up did.
    if (storedSetup != nullptr)
        deviceManager.initialise (inputChannels, outputChannels, storedSetup.get(), false);

    // Without one, the device was opened from the defaults. And where the stored set-up
    // cannot open, the start-up fell back from it to the device that was lost, which is
    // listed again: the set-up it ran with is opened again, the stored one kept as it is.
    if (! isPlaying())
    {
        if (deviceManager.getCurrentAudioDeviceType() != lostTypeName)
            deviceManager.setCurrentAudioDeviceType (lostTypeName, false);
        deviceManager.setAudioDeviceSetup (lostSetup, false);
    }

    if (! isPlaying())
        return;   // Gone again in between: the next period tries again.

    report (backMessage (describeSetup (deviceManager.getCurrentAudioDeviceType(), deviceManager.getAudioDeviceSetup())));
    stopWaiting();
}

bool AudioDeviceWatcher::isPlaying() const
{
    auto* device = deviceManager.getCurrentAudioDevice();
    return device != nullptr && device->isPlaying();
}

void AudioDeviceWatcher::stopWaiting()
{
    waiting = false;
    storedSetup.reset();
    stopTimer();
}
