#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>

/*
    Notices when the audio device stops without anyone asking (a JACK server killed or
    shut down under the program), says so in one line, and opens the stored device
    set-up again as soon as its device type lists its devices again, then says so in
    one line.

    The framework leaves a device that was lost in place, stopped and closed, and keeps
    the stored set-up (the device manager's state XML) as it was; it never tries the
    device again, and its device lists stay as its last scan saw them. What the user
    does in the device selector either replaces the device or deletes it, and stores
    the choice as the new set-up. So: a device that is still current, still asked for
    channels and no longer plays was lost; while the stored set-up is the one it was
    when the device was lost, the watcher rescans that device type every retry period
    and reopens the set-up once its devices are listed (the stored one, or where that
    cannot open, the one the device ran with); as soon as the stored set-up
    changes (the user chose another device or none) or a device plays again, it stops
    waiting and leaves the device alone.

    Message thread only: it listens to the device manager's change messages and runs
    a timer only while it waits. Nothing of it runs on the audio thread.
*/
class AudioDeviceWatcher : private juce::ChangeListener,
                           private juce::Timer
{
public:
    using Report = std::function<void (const juce::String& line)>;

    /** Message thread. inputChannels and outputChannels are what the device was first
        opened with (the standalone holder's counts); report takes each one-line
        message (standard error when empty). */
    AudioDeviceWatcher (juce::AudioDeviceManager& deviceManager, int inputChannels, int outputChannels,
                        Report report = {}, int retryPeriodMs = defaultRetryPeriodMs);

    /** Message thread. */
    ~AudioDeviceWatcher() override;

    /** Message thread: looks at the device now (also done on every change message of
        the device manager and every retry period while waiting). */
    void check();

    /** Whether a lost device is waited for. Message thread. */
    bool isWaitingForDevice() const noexcept { return waiting; }

    static constexpr int defaultRetryPeriodMs = 2000;

    /** The one-line messages, for a device described by describeSetup. */
    static juce::String lostMessage (const juce::String& device, int retryPeriodMs);
    static juce::String backMessage (const juce::String& device);

    /** "JACK, output \"system\", input \"system\"" (a side without a device is left out). */
    static juce::String describeSetup (const juce::String& typeName, const juce::AudioDeviceManager::AudioDeviceSetup& setup);

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    bool deviceWasLost() const;
    bool storedSetupChanged() const;
    bool lostDeviceIsListed() const;
    void tryToReopen();
    bool isPlaying() const;
    void stopWaiting();

    juce::AudioDeviceManager& deviceManager;
    const int inputChannels;
    const int outputChannels;
    Report report;
    const int retryPeriodMs;

    // While waiting: the set-up that was running and the stored set-up (null when the
    // device was opened from the defaults, with nothing stored) at the time of the loss.
    bool waiting = false;
    juce::String lostTypeName;
    juce::AudioDeviceManager::AudioDeviceSetup lostSetup;
    std::unique_ptr<juce::XmlElement> storedSetup;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDeviceWatcher)
};
