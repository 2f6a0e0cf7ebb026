#include "app/AudioDeviceWatcher.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <utility>
#include <vector>

// The watcher against the framework's real device manager, with a device type that
// behaves as its JACK type does: devices listed only as of the last scan, a device that
// cannot open while its server is down, and a lost server that stops and closes the
// device from the server's own thread and leaves it in place.
namespace
{
struct FakeServer
{
    juce::StringArray running { "card", "other" };   // what a scan would find now
    int opens = 0;
    int failedOpens = 0;
    bool refuseOpens = false;
};

class FakeDevice : public juce::AudioIODevice
{
public:
    FakeDevice (FakeServer& s, const juce::String& out, const juce::String& in)
        : juce::AudioIODevice (out.isNotEmpty() ? out : in, "Fake"), outputName (out), inputName (in), server (s)
    {
    }

    ~FakeDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return outputName.isEmpty() ? juce::StringArray() : juce::StringArray { "1", "2" }; }
    juce::StringArray getInputChannelNames() override { return inputName.isEmpty() ? juce::StringArray() : juce::StringArray { "1", "2" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256 }; }
    int getDefaultBufferSize() override { return 256; }

    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double, int) override
    {
        const bool up = (outputName.isEmpty() || server.running.contains (outputName))
                        && (inputName.isEmpty() || server.running.contains (inputName));
        if (! up || lost || server.refuseOpens)
        {
            ++server.failedOpens;
            return lastError = "no server";
        }
        ++server.opens;
        lastError.clear();
        opened = true;
        activeInputs = inputs;
        activeOutputs = outputs;
        return {};
    }

    void close() override
    {
        stop();
        opened = false;
    }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (! opened || newCallback == callback)
            return;
        if (newCallback != nullptr)
            newCallback->audioDeviceAboutToStart (this);
        auto* old = std::exchange (callback, newCallback);
        if (old != nullptr)
            old->audioDeviceStopped();
    }

    void stop() override { start (nullptr); }
    bool isOpen() override { return opened; }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return lastError; }
    int getCurrentBufferSizeSamples() override { return 256; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    /** The server goes: its thread stops and closes the device, which stays current and
        can never open again (its connection to the server is gone). */
    void loseServer()
    {
        lost = true;
        std::thread serverThread ([this]
        {
            auto* old = std::exchange (callback, nullptr);
            if (old != nullptr)
                old->audioDeviceStopped();
            opened = false;
        });
        serverThread.join();
    }

    const juce::String outputName, inputName;

private:
    FakeServer& server;
    juce::AudioIODeviceCallback* callback = nullptr;
    bool opened = false;
    bool lost = false;
    juce::String lastError;
    juce::BigInteger activeInputs, activeOutputs;
};

class FakeType : public juce::AudioIODeviceType
{
public:
    explicit FakeType (FakeServer& s) : juce::AudioIODeviceType ("Fake"), server (s) {}

    void scanForDevices() override { listed = server.running; }
    juce::StringArray getDeviceNames (bool) const override { return listed; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    bool hasSeparateInputsAndOutputs() const override { return true; }

    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        if (auto* fake = dynamic_cast<FakeDevice*> (device))
            return listed.indexOf (asInput ? fake->inputName : fake->outputName);
        return -1;
    }

    juce::AudioIODevice* createDevice (const juce::String& out, const juce::String& in) override
    {
        return listed.contains (out) || listed.contains (in) ? new FakeDevice (server, out, in) : nullptr;
    }

private:
    FakeServer& server;
    juce::StringArray listed;
};

enum class StartedFrom
{
    storedSetup,
    defaults,
    fallbackFromStoredSetup   // the stored "card" was not there: the default "other" opened
};

void PrintTo (StartedFrom from, std::ostream* os)
{
    *os << (from == StartedFrom::storedSetup ? "from the stored set-up" : "from the defaults");
}

struct WatchedDevice
{
    static constexpr int retryMs = 20;

    explicit WatchedDevice (StartedFrom from = StartedFrom::storedSetup)
    {
        manager.addAudioDeviceType (std::make_unique<FakeType> (server));
        if (from != StartedFrom::defaults)
        {
            juce::XmlElement stored ("DEVICESETUP");
            stored.setAttribute ("deviceType", "Fake");
            stored.setAttribute ("audioOutputDeviceName", "card");
            stored.setAttribute ("audioInputDeviceName", "card");
            // As the standalone holder starts: a stored device that is not there falls
            // back to the default one.
            const bool fallBack = from == StartedFrom::fallbackFromStoredSetup;
            if (fallBack)
                server.running = { "other" };
            EXPECT_EQ (manager.initialise (2, 2, &stored, fallBack), juce::String());
        }
        else
        {
            EXPECT_EQ (manager.initialise (2, 2, nullptr, false), juce::String());
        }
        watcher = std::make_unique<AudioDeviceWatcher> (manager, 2, 2, [this] (const juce::String& line) { lines.add (line); },
                                                        retryMs);
        uitest::runMessageLoop (50);
    }

    ~WatchedDevice() { watcher.reset(); }

    FakeDevice* device() { return dynamic_cast<FakeDevice*> (manager.getCurrentAudioDevice()); }
    bool playing() { return device() != nullptr && device()->isPlaying(); }

    void loseServer()
    {
        server.running.clear();
        device()->loseServer();
        uitest::runMessageLoop (50);
    }

    /** Runs the message loop until the condition holds, for at most 2 s. */
    bool waitFor (const std::function<bool()>& condition)
    {
        for (int i = 0; i < 200 && ! condition(); ++i)
            uitest::runMessageLoop (10);
        return condition();
    }

    /** The user's choice in the device selector (which scans the type when it opens),
        stored as the set-up. */
    void userChooses (const juce::String& out, const juce::String& in)
    {
        for (auto* type : manager.getAvailableDeviceTypes())
            type->scanForDevices();
        auto setup = manager.getAudioDeviceSetup();
        setup.outputDeviceName = out;
        setup.inputDeviceName = in;
        setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;
        manager.setAudioDeviceSetup (setup, true);
        uitest::runMessageLoop (50);
    }

    juce::String description() const
    {
        return AudioDeviceWatcher::describeSetup ("Fake", [] {
            juce::AudioDeviceManager::AudioDeviceSetup setup;
            setup.outputDeviceName = setup.inputDeviceName = "card";
            return setup;
        }());
    }

    FakeServer server;
    juce::AudioDeviceManager manager;
    juce::StringArray lines;
    std::unique_ptr<AudioDeviceWatcher> watcher;
};
} // namespace

TEST (AudioDeviceWatcher, DescribesTheSetupAndSaysEachChangeInOneLine)
{
    juce::AudioDeviceManager::AudioDeviceSetup both, outputOnly;
    both.outputDeviceName = both.inputDeviceName = "system";
    outputOnly.outputDeviceName = "hw:1";
    const auto device = AudioDeviceWatcher::describeSetup ("JACK", both);
    EXPECT_EQ (device, "JACK, output \"system\", input \"system\"");
    EXPECT_EQ (AudioDeviceWatcher::describeSetup ("ALSA", outputOnly), "ALSA, output \"hw:1\"");
    EXPECT_EQ (AudioDeviceWatcher::lostMessage (device, 2000),
               "Zeq Quellor: the audio device stopped (JACK, output \"system\", input \"system\"); trying to open it again every 2 s.");
    EXPECT_EQ (AudioDeviceWatcher::lostMessage (device, 20).fromLastOccurrenceOf ("every", false, false), " 20 ms.");
    EXPECT_EQ (AudioDeviceWatcher::backMessage (device),
               "Zeq Quellor: the audio device is running again (JACK, output \"system\", input \"system\").");
}

class AudioDeviceWatcherRecovery : public ::testing::TestWithParam<StartedFrom>
{
};

TEST_P (AudioDeviceWatcherRecovery, ALostDeviceIsReportedTriedQuietlyAndReopenedWithInputAndOutputWhenBack)
{
    WatchedDevice watched (GetParam());
    ASSERT_TRUE (watched.playing());
    const auto storedBefore = watched.manager.createStateXml();
    auto* lostDevice = watched.device();

    watched.loseServer();
    ASSERT_EQ (watched.lines, juce::StringArray (AudioDeviceWatcher::lostMessage (watched.description(), WatchedDevice::retryMs)));
    EXPECT_TRUE (watched.watcher->isWaitingForDevice());

    // A settings window opened now scans the type while the server is down; the
    // framework keeps that empty list until someone scans again.
    for (auto* type : watched.manager.getAvailableDeviceTypes())
        type->scanForDevices();

    // Down for ten periods: nothing is opened, nothing more is said.
    uitest::runMessageLoop (10 * WatchedDevice::retryMs);
    EXPECT_EQ (watched.device(), lostDevice) << "the lost device stays in place while its server is down";
    EXPECT_EQ (watched.server.opens, 1);
    EXPECT_EQ (watched.server.failedOpens, 0) << "nothing is opened while the device is not listed";
    EXPECT_EQ (watched.lines.size(), 1);

    // Back, but refusing to open for a while: the watcher keeps trying.
    watched.server.running = { "card", "other" };
    watched.server.refuseOpens = true;
    EXPECT_TRUE (watched.waitFor ([&] { return watched.server.failedOpens >= 2; }));
    EXPECT_TRUE (watched.watcher->isWaitingForDevice());
    EXPECT_EQ (watched.lines.size(), 1);

    watched.server.refuseOpens = false;
    ASSERT_TRUE (watched.waitFor ([&] { return watched.playing(); })) << "the device never came back";
    ASSERT_EQ (watched.lines.size(), 2);
    EXPECT_EQ (watched.lines[1], AudioDeviceWatcher::backMessage (watched.description()));
    EXPECT_FALSE (watched.watcher->isWaitingForDevice());
    EXPECT_EQ (watched.device()->outputName, "card");
    EXPECT_EQ (watched.device()->inputName, "card") << "the input comes back with the output";
    EXPECT_EQ (watched.device()->getActiveInputChannels(), juce::BigInteger (3));
    EXPECT_EQ (watched.device()->getActiveOutputChannels(), juce::BigInteger (3));

    // The user's stored set-up is the one from before (none, when started from defaults).
    const auto storedAfter = watched.manager.createStateXml();
    ASSERT_EQ (storedAfter == nullptr, storedBefore == nullptr);
    if (storedBefore != nullptr)
    {
        EXPECT_TRUE (storedAfter->isEquivalentTo (storedBefore.get(), false)) << storedAfter->toString();
    }

    // A second loss is handled like the first.
    watched.loseServer();
    watched.server.running = { "card" };
    EXPECT_TRUE (watched.waitFor ([&] { return watched.playing(); }));
    EXPECT_EQ (watched.lines.size(), 4);
}

INSTANTIATE_TEST_SUITE_P (Started, AudioDeviceWatcherRecovery,
                          ::testing::Values (StartedFrom::storedSetup, StartedFrom::defaults),
                          [] (const auto& info) { return info.param == StartedFrom::storedSetup ? "FromStoredSetup" : "FromDefaults"; });

// The stored device could not open at start, so the start-up fell back to another one;
// when that one is lost and comes back, it is opened again, and the stored set-up (the
// user's choice, still unavailable) is kept for the next start.
TEST (AudioDeviceWatcher, ADeviceTheStartUpFellBackToIsReopenedWhenTheStoredOneCannotOpen)
{
    WatchedDevice watched (StartedFrom::fallbackFromStoredSetup);
    ASSERT_TRUE (watched.playing());
    ASSERT_EQ (watched.device()->outputName, "other") << "the start-up fell back to the device that is there";

    watched.loseServer();
    ASSERT_TRUE (watched.watcher->isWaitingForDevice());

    watched.server.running = { "other" };
    ASSERT_TRUE (watched.waitFor ([&] { return watched.playing(); })) << "the device that ran never came back";
    EXPECT_EQ (watched.device()->outputName, "other");
    EXPECT_EQ (watched.device()->inputName, "other");
    EXPECT_FALSE (watched.watcher->isWaitingForDevice());
    ASSERT_EQ (watched.lines.size(), 2);
    EXPECT_TRUE (watched.lines[1].contains ("running again")) << watched.lines[1];

    const auto storedAfter = watched.manager.createStateXml();
    ASSERT_NE (storedAfter, nullptr);
    EXPECT_EQ (storedAfter->getStringAttribute ("audioOutputDeviceName"), "card") << "the user's choice is kept";
}

// What the user does in "Audio y MIDI" is left as the user made it, before and after a loss.
struct UserChoiceCase
{
    const char* name;
    bool afterLoss;
    std::function<void (WatchedDevice&)> choose;
    const char* deviceAfterwards;   // output name of the current device, "" for none
};

void PrintTo (const UserChoiceCase& choice, std::ostream* os)
{
    *os << choice.name;
}

class AudioDeviceWatcherUserChoice : public ::testing::TestWithParam<UserChoiceCase>
{
};

TEST_P (AudioDeviceWatcherUserChoice, IsNotUndone)
{
    const auto& choice = GetParam();
    WatchedDevice watched;
    if (choice.afterLoss)
    {
        watched.loseServer();
        watched.server.running = { "other" };
    }
    const auto linesBefore = watched.lines.size();

    choice.choose (watched);
    watched.server.running = { "card", "other" };
    uitest::runMessageLoop (10 * WatchedDevice::retryMs);

    EXPECT_FALSE (watched.watcher->isWaitingForDevice());
    EXPECT_EQ (watched.lines.size(), linesBefore) << "nothing said about the user's own change";
    const juce::String current = watched.device() != nullptr ? watched.device()->outputName : juce::String();
    EXPECT_EQ (current, juce::String (choice.deviceAfterwards));
    EXPECT_EQ (watched.server.failedOpens, 0) << "nothing tried behind the user's back";
}

INSTANTIATE_TEST_SUITE_P (
    Choices, AudioDeviceWatcherUserChoice,
    ::testing::Values (
        UserChoiceCase { "ClosesTheDevice", false, [] (WatchedDevice& w) { w.userChooses ({}, {}); }, "" },
        UserChoiceCase { "SwitchesEveryChannelOff", false,
                         [] (WatchedDevice& w)
                         {
                             auto setup = w.manager.getAudioDeviceSetup();
                             setup.inputChannels.clear();
                             setup.outputChannels.clear();
                             setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
                             w.manager.setAudioDeviceSetup (setup, true);
                             uitest::runMessageLoop (50);
                         },
                         "card" },
        UserChoiceCase { "ChangesTheDevice", false, [] (WatchedDevice& w) { w.userChooses ("other", "other"); }, "other" },
        UserChoiceCase { "ClosesTheLostDevice", true, [] (WatchedDevice& w) { w.userChooses ({}, {}); }, "" },
        UserChoiceCase { "ChoosesAnotherDeviceWhileLost", true, [] (WatchedDevice& w) { w.userChooses ("other", "other"); }, "other" }),
    [] (const auto& info) { return std::string (info.param.name); });
