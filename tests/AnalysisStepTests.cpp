// The analysis step driven by hand from one thread: the audio path fills the sample
// rings with FeedbackEngine::process, and analyseStep is called until it finds nothing,
// as the analysis thread would.

#include "FeedbackEngineProbe.h"
#include "engine/HighPassFilter.h"
#include "engine/NotchEventLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
// The window the engine needs before its first spectrum: 4096 samples give 2049 bins of 48000 /
// 4096 = 11.72 Hz.
constexpr int fftSize = 4096;
// Samples between spectra once the window is full.
constexpr int hopSize = 1024;
// The analysis time between spectra: 1024 / 48000 ≈ 0.02133 s, so a notch releasing at 1 dB/s
// rises by about 0.0213 dB per spectrum.
constexpr double hopSec = hopSize / sampleRate;

/** A sine at one frequency with its own amplitude in each channel (mono uses the left). */
struct Tone
{
    double frequencyHz;
    double leftAmplitude;
    double rightAmplitude;
};

// Both rings sit equally in each channel, at half full scale.
const Tone ring1k { 1000.0, 0.5, 0.5 };
const Tone ring2k5 { 2500.0, 0.5, 0.5 };

// Milliseconds since the epoch, the scale the event times are checked against.
double wallClockMsNow()
{
    using namespace std::chrono;
    return static_cast<double> (duration_cast<milliseconds> (system_clock::now().time_since_epoch()).count());
}

// Drives one FeedbackEngine from the test thread alone: feed stands in for the audio callback and
// analyse for the analysis thread, so every step happens in a known order.
class AnalysisStep : public ::testing::Test
{
protected:
    // Also called mid-test to stand for a device restart; channels is kept for feed.
    void prepare (int numChannels)
    {
        channels = numChannels;
        engine.prepare (sampleRate, blockSize, numChannels);
    }

    // Each call starts from a default EngineSettings, so any field not given here goes back to its
    // default; bypass and mute both pause the analysis in the tests below.
    void setSwitches (bool bypass, bool mute, double strength = 0.6, bool ringout = false)
    {
        EngineSettings settings;
        settings.strength = strength;
        settings.bypass = bypass;
        settings.mute = mute;
        settings.ringout = ringout;
        engine.setSettings (settings);
    }

    /** The sum of the tones from startSample on, one vector per channel. */
    static std::array<std::vector<float>, 2> makeInput (int numSamples, const std::vector<Tone>& tones, int64_t startSample)
    {
        // Both channels are always built; with one channel prepared, feed passes only the first to
        // the engine.
        std::array<std::vector<float>, 2> input { std::vector<float> (static_cast<size_t> (numSamples)),
                                                  std::vector<float> (static_cast<size_t> (numSamples)) };
        for (int i = 0; i < numSamples; ++i)
        {
            // The absolute sample index, so a tone keeps its phase across calls: feeding 4095 and
            // then 1 sample gives the same signal as 4096 at once.
            const double t = static_cast<double> (startSample + i) / sampleRate;
            double left = 0.0, right = 0.0;
            for (const auto& tone : tones)
            {
                const double s = std::sin (2.0 * std::numbers::pi * tone.frequencyHz * t);
                left += tone.leftAmplitude * s;
                right += tone.rightAmplitude * s;
            }
            input[0][static_cast<size_t> (i)] = static_cast<float> (left);
            input[1][static_cast<size_t> (i)] = static_cast<float> (right);
        }
        return input;
    }

    /** Runs the next numSamples of the tones (silence without any) through the audio
        path; the tones keep their phase from one call to the next. */
    void feed (int numSamples, const std::vector<Tone>& tones = {})
    {
        auto input = makeInput (numSamples, tones, sampleClock);
        // Cuts the input into audio blocks of at most 512 samples: 4095 samples go as seven blocks
        // of 512 and one of 511.
        for (int offset = 0; offset < numSamples; offset += blockSize)
        {
            float* block[2] = { input[0].data() + offset, input[1].data() + offset };
            engine.process (block, channels, std::min (blockSize, numSamples - offset));
        }
        sampleClock += numSamples;
    }

    /** Steps until one makes no spectrum; the number of spectra made. */
    int analyse()
    {
        const auto before = spectra();
        // Each call takes every hop that has piled up, so the loop stops after one step that made
        // spectra and one that found nothing.
        while (engine.analyseStep())
        {
        }
        return spectra() - before;
    }

    // The serial of the newest spectrum; prepare does not reset it, as the restart in the first
    // test shows.
    int32_t spectra() const { return FeedbackEngineProbe::frameSerial (engine); }

    /** The commands waiting for the audio thread, taken out of the ring. */
    std::vector<NotchCommand> takeQueuedCommands()
    {
        std::vector<NotchCommand> commands;
        NotchCommand command;
        // Popping here empties the queue, so commands counted afterwards come only from later
        // steps.
        while (FeedbackEngineProbe::commandQueue (engine).pop (command))
            commands.push_back (command);
        return commands;
    }

    /** The events logged since the last call, as the user interface reads them. */
    std::vector<NotchEvent> takeNewEvents()
    {
        // getSince returns the events with a serial above the one given, so remembering the newest
        // serial makes each call return only new events.
        auto events = engine.getEventsSince (lastSeenSerial);
        if (! events.empty())
            lastSeenSerial = events.back().serial;
        return events;
    }

    FeedbackEngine engine;
    // Channels passed to process by feed.
    int channels = 1;
    int64_t sampleClock = 0;
    uint64_t lastSeenSerial = 0;
};

TEST_F (AnalysisStep, FirstSpectrumNeedsAFullWindowThenOnePerHop)
{
    prepare (1);
    EXPECT_FALSE (engine.analyseStep()) << "nothing fed";

    feed (fftSize - 1, { ring1k });
    EXPECT_FALSE (engine.analyseStep()) << "4095 samples";
    EXPECT_EQ (spectra(), 0);

    feed (1, { ring1k });
    EXPECT_TRUE (engine.analyseStep()) << "the 4096th sample";
    EXPECT_EQ (spectra(), 1);
    EXPECT_FALSE (engine.analyseStep()) << "the step before took everything";

    feed (hopSize - 1, { ring1k });
    EXPECT_FALSE (engine.analyseStep()) << "1023 samples after a spectrum";
    feed (1, { ring1k });
    EXPECT_TRUE (engine.analyseStep()) << "a full hop";
    EXPECT_EQ (spectra(), 2);

    // A device restart empties the analyser: 4096 samples found by one step make exactly one spectrum.
    prepare (1);
    feed (fftSize, { ring1k });
    EXPECT_TRUE (engine.analyseStep());
    // The serial went on from 2 to 3: prepare empties the analyser but does not restart the
    // spectrum count.
    EXPECT_EQ (spectra(), 3);
    EXPECT_FALSE (engine.analyseStep());

    std::vector<float> spectrumDb;
    double binWidthHz = 0.0;
    int serial = 0;
    ASSERT_TRUE (engine.getLatestSpectrum (spectrumDb, binWidthHz, serial));
    EXPECT_EQ (serial, 3);
    // 4096 / 2 + 1 = 2049 bins, from 0 Hz up to 24 kHz.
    EXPECT_EQ (spectrumDb.size(), static_cast<size_t> (fftSize / 2 + 1));
    // 48000 / 4096 = 11.71875 Hz per bin.
    EXPECT_DOUBLE_EQ (binWidthHz, sampleRate / fftSize);
}

TEST_F (AnalysisStep, TenSpectraInOneStepQueueOneCommandPerSlotWithItsFinalState)
{
    prepare (1);

    // A fading notch that changes on every spectrum, beside the ring about to be found.
    auto& manager = FeedbackEngineProbe::slotManager (engine);
    // Put straight into the slot manager, as if an earlier spectrum had placed it, with a serial
    // taken from the manager's counter like a real placement.
    NotchSlot fading;
    fading.active = true;
    fading.frequencyHz = 3000.0;
    fading.q = 20.0;
    fading.gainDb = -12.0;
    fading.placementSerial = ++manager.serialCounter;
    fading.repetitions = 1;
    manager.slots[5] = fading;

    // The first spectrum: the ring has been seen once and nothing is placed yet, since placement
    // needs three sightings.
    feed (fftSize, { ring1k });
    ASSERT_TRUE (engine.analyseStep());
    ASSERT_FALSE (engine.analyseStep());
    // The analyser now sits at a hop boundary with a full window, so the next 10,240 samples make
    // exactly ten spectra.
    ASSERT_EQ (FeedbackEngineProbe::stft (engine).hopCounter, 0);
    ASSERT_EQ (FeedbackEngineProbe::stft (engine).filledCount, fftSize);
    // Drops whatever the first spectrum logged, so the events checked below belong to the big
    // step.
    takeNewEvents();

    feed (10 * hopSize, { ring1k });  // its blocks apply the earlier commands
    // No command is left from earlier, so every command popped below comes from the one step.
    ASSERT_EQ (FeedbackEngineProbe::commandQueue (engine).available(), 0u);

    const auto spectraBefore = spectra();
    EXPECT_TRUE (engine.analyseStep());
    EXPECT_EQ (spectra() - spectraBefore, 10) << "10,240 samples after a spectrum";
    EXPECT_FALSE (engine.analyseStep());

    // Within the one step the ring was placed and then deepened...
    const auto events = takeNewEvents();
    // The ring is placed at the third spectrum overall and deepened at the fourth; the fading
    // notch logs nothing, because a rising gain is no event under the diff rules below.
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].type, created);
    EXPECT_EQ (events[0].gainDb, -12.0);
    EXPECT_EQ (events[1].type, deepened);
    EXPECT_EQ (events[1].gainDb, -18.0);
    EXPECT_EQ (events[0].slot, events[1].slot);

    // ...but the audio thread hears of each slot once, with its state after the last spectrum.
    const auto commands = takeQueuedCommands();
    const auto snapshot = engine.getSnapshot();
    // How many commands each slot got; at most one is allowed.
    std::array<int, numNotchSlots> perSlot {};
    int previousSlot = -1;
    for (const auto& command : commands)
    {
        ASSERT_GE (command.slot, 0);
        ASSERT_LT (command.slot, numNotchSlots);
        EXPECT_GT (command.slot, previousSlot) << "commands go out in slot order";
        previousSlot = command.slot;
        ++perSlot[static_cast<size_t> (command.slot)];

        // Each command must carry the slot as the snapshot shows it after the step, not a state
        // from partway through.
        const auto& slot = snapshot.slots[static_cast<size_t> (command.slot)];
        EXPECT_EQ (command.active, slot.active) << "slot " << command.slot;
        EXPECT_EQ (command.frequencyHz, slot.frequencyHz) << "slot " << command.slot;
        EXPECT_EQ (command.q, slot.q) << "slot " << command.slot;
        EXPECT_EQ (command.gainDb, slot.gainDb) << "slot " << command.slot;
    }

    for (int i = 0; i < numNotchSlots; ++i)
        EXPECT_LE (perSlot[static_cast<size_t> (i)], 1) << "slot " << i;

    // The new ring landed in slot 0; slot 5 is the fading notch.
    ASSERT_EQ (commands.size(), 2u);
    EXPECT_EQ (commands[0].slot, 0);
    EXPECT_TRUE (commands[0].active);
    // Within 3 Hz of the tone, about a quarter of the 11.72 Hz bin width.
    EXPECT_NEAR (commands[0].frequencyHz, 1000.0, 3.0);
    EXPECT_EQ (commands[0].gainDb, -18.0);
    EXPECT_EQ (commands[1].slot, 5);
    // Eleven releases at 1 dB/s (one repetition), one per spectrum so far.
    EXPECT_NEAR (commands[1].gainDb, -12.0 + 11.0 * hopSec, 1e-9);
}

TEST_F (AnalysisStep, BorrarWhileBypassedClearsTheDynamicNotchesAndTheCutHistory)
{
    prepare (1);
    // A fixed notch at 500 Hz and -9 dB; it takes slot 0, so the two rings go to slots 1 and 2.
    engine.setFixedNotches ({ { 500.0, 10.0, -9.0 } });

    const std::vector<Tone> rings { ring1k, ring2k5 };
    // 4096 + 3 × 1024 samples make four spectra: both rings are placed at the third and deepened
    // to -18 dB at the fourth.
    feed (fftSize + 3 * hopSize, rings);
    EXPECT_EQ (analyse(), 4);

    const auto placed = engine.getSnapshot();
    ASSERT_TRUE (placed.slots[0].active && placed.slots[0].fixed);
    for (size_t i : { 1u, 2u })
    {
        ASSERT_TRUE (placed.slots[i].isDynamic()) << "slot " << i;
        ASSERT_EQ (placed.slots[i].gainDb, -18.0) << "slot " << i;
    }

    auto& manager = FeedbackEngineProbe::slotManager (engine);
    // A cut-history entry stamped with the manager's clock, added by hand so the clear can be seen
    // to empty the history.
    manager.cutHistory.push_back ({ 4000.0, 2, manager.clockSec });

    const auto earlier = takeNewEvents();
    ASSERT_EQ (earlier.size(), 4u) << "two created, two deepened";
    const auto lastSerial = earlier.back().serial;
    // Kept to show that clearing adds no cut.
    const auto cutsBefore = placed.sessionCutCount;

    // Bypass on: from here analyseStep makes no spectrum.
    setSwitches (true, false);
    feed (2048, rings);
    const auto spectraBefore = spectra();
    EXPECT_FALSE (engine.analyseStep()) << "paused";

    // Asked for while paused; the next analyseStep carries it out, still without a spectrum.
    engine.requestReset (false);
    feed (hopSize, rings);
    // The audio blocks have applied and removed every earlier command, so the queue now holds only
    // what the clear adds.
    ASSERT_EQ (FeedbackEngineProbe::commandQueue (engine).available(), 0u);
    EXPECT_FALSE (engine.analyseStep()) << "a clear while paused still makes no spectrum";
    EXPECT_EQ (spectra(), spectraBefore);

    const auto clearedEvents = takeNewEvents();
    ASSERT_EQ (clearedEvents.size(), 2u);
    for (size_t k = 0; k < clearedEvents.size(); ++k)
    {
        const auto& e = clearedEvents[k];
        EXPECT_EQ (e.type, cleared) << "event " << k;
        // The clear's events go on from the log's last serial: lastSerial + 1 for slot 1,
        // lastSerial + 2 for slot 2.
        EXPECT_EQ (e.serial, lastSerial + 1 + k) << "event " << k;
        EXPECT_EQ (e.slot, static_cast<int32_t> (k + 1)) << "event " << k;
        EXPECT_EQ (e.frequencyHz, placed.slots[k + 1].frequencyHz) << "event " << k;
        EXPECT_EQ (e.gainDb, -18.0) << "event " << k;
        EXPECT_FALSE (e.fixed) << "event " << k;
    }

    const auto afterBorrar = engine.getSnapshot();
    EXPECT_TRUE (afterBorrar.slots[0].active && afterBorrar.slots[0].fixed) << "the fixed notch stays";
    EXPECT_EQ (afterBorrar.slots[0].frequencyHz, 500.0);
    for (size_t i = 1; i < afterBorrar.slots.size(); ++i)
        EXPECT_FALSE (afterBorrar.slots[i].active) << "slot " << i;
    EXPECT_TRUE (manager.cutHistory.empty());
    EXPECT_EQ (afterBorrar.sessionCutCount, cutsBefore) << "a clear is no cut";

    const auto commands = takeQueuedCommands();
    ASSERT_EQ (commands.size(), 2u);
    for (size_t k = 0; k < commands.size(); ++k)
    {
        EXPECT_EQ (commands[k].slot, static_cast<int32_t> (k + 1));
        EXPECT_FALSE (commands[k].active);
        // A freed slot is sent as inactive with 0 dB.
        EXPECT_EQ (commands[k].gainDb, 0.0);
    }

    // With Shift the fixed notch goes too.
    engine.requestReset (true);
    // No new samples are needed: the step carries out the clear on its own.
    EXPECT_FALSE (engine.analyseStep());
    const auto clearedAll = takeNewEvents();
    ASSERT_EQ (clearedAll.size(), 1u);
    EXPECT_EQ (clearedAll[0].type, cleared);
    // Third serial after the earlier events: two for the first clear, one for this one.
    EXPECT_EQ (clearedAll[0].serial, lastSerial + 3);
    EXPECT_EQ (clearedAll[0].slot, 0);
    EXPECT_EQ (clearedAll[0].frequencyHz, 500.0);
    // The event keeps the fixed notch's own -9 dB.
    EXPECT_EQ (clearedAll[0].gainDb, -9.0);
    EXPECT_TRUE (clearedAll[0].fixed);

    for (const auto& slot : engine.getSnapshot().slots)
        EXPECT_FALSE (slot.active);
    EXPECT_TRUE (engine.getFixedNotches().empty());
    EXPECT_EQ (spectra(), spectraBefore);
}

class AnalysisPause : public AnalysisStep, public ::testing::WithParamInterface<bool>
{
};

TEST_P (AnalysisPause, ResumingStartsTheAnalyserAndTheConfirmationsAgain)
{
    // false runs the test with bypass, true with mute.
    const bool useMute = GetParam();
    prepare (1);

    // Two spectra: the ring has been seen twice, one sighting short of placement.
    feed (fftSize + hopSize, { ring1k });
    EXPECT_EQ (analyse(), 2);
    EXPECT_TRUE (takeNewEvents().empty()) << "two of the three confirmations";

    // Exactly one of bypass and mute is on.
    setSwitches (! useMute, useMute);
    feed (2000, { ring1k });
    // The paused step takes in the 2000 samples without making a spectrum and forgets the
    // detector's tracks, so the two sightings are lost.
    EXPECT_FALSE (engine.analyseStep());
    EXPECT_TRUE (FeedbackEngineProbe::paused (engine));
    EXPECT_TRUE (FeedbackEngineProbe::detector (engine).tracks.empty());
    const auto pausedAt = spectra();

    // Arrives while paused but is analysed after the pause, so it counts.
    feed (1000, { ring1k });
    setSwitches (false, false);
    // 1000 + 3095 = 4095 samples since the paused step: after a pause the analyser needs a whole
    // new window of 4096, as at the start.
    feed (3095, { ring1k });
    EXPECT_FALSE (engine.analyseStep()) << "4095 samples since the last paused step";
    EXPECT_FALSE (FeedbackEngineProbe::paused (engine));
    EXPECT_EQ (spectra(), pausedAt);

    // The 4096th sample gives the first spectrum after the pause.
    feed (1, { ring1k });
    EXPECT_TRUE (engine.analyseStep());
    EXPECT_EQ (spectra(), pausedAt + 1);
    EXPECT_TRUE (takeNewEvents().empty()) << "first confirmation after the pause";

    feed (hopSize, { ring1k });
    EXPECT_TRUE (engine.analyseStep());
    EXPECT_TRUE (takeNewEvents().empty()) << "second confirmation after the pause";

    // Only the third sighting after the pause places the notch, so the count of sightings really
    // began again.
    feed (hopSize, { ring1k });
    EXPECT_TRUE (engine.analyseStep());
    const auto events = takeNewEvents();
    ASSERT_EQ (events.size(), 1u) << "third confirmation after the pause";
    EXPECT_EQ (events[0].type, created);
    EXPECT_EQ (spectra(), pausedAt + 3);
}

// Names the instances Bypass and Mute after the parameter.
INSTANTIATE_TEST_SUITE_P (BypassOrMute, AnalysisPause, ::testing::Values (false, true),
                          [] (const ::testing::TestParamInfo<bool>& info) { return std::string (info.param ? "Mute" : "Bypass"); });

TEST_F (AnalysisStep, DeepenedOnceAtTheLimitThenSilentUntilReleased)
{
    prepare (1);
    // Strength 0.6, the same as the setSwitches default; the deepest gain reached below, -18 dB,
    // goes with it.
    setSwitches (false, false, 0.6);

    // The first spectrum; the loop numbers the later ones from 2.
    feed (fftSize, { ring1k });
    ASSERT_TRUE (engine.analyseStep());

    NotchEvent placedEvent;
    for (int spectrum = 2; spectrum <= 10; ++spectrum)
    {
        feed (hopSize, { ring1k });
        ASSERT_TRUE (engine.analyseStep());
        const auto events = takeNewEvents();
        const auto commands = takeQueuedCommands();

        // Placed at -12 dB on the third sighting.
        if (spectrum == 3)
        {
            ASSERT_EQ (events.size(), 1u);
            EXPECT_EQ (events[0].type, created);
            EXPECT_EQ (events[0].gainDb, -12.0);
            placedEvent = events[0];
        }
        else if (spectrum == 4)
        {
            // One 6 dB step deeper on the fourth.
            ASSERT_EQ (events.size(), 1u);
            EXPECT_EQ (events[0].type, deepened);
            EXPECT_EQ (events[0].gainDb, -18.0);
            EXPECT_EQ (events[0].slot, placedEvent.slot);
            EXPECT_EQ (events[0].frequencyHz, placedEvent.frequencyHz);
            EXPECT_FALSE (events[0].fixed);
        }
        else
        {
            EXPECT_TRUE (events.empty()) << "spectrum " << spectrum;
            // From the fifth spectrum on the ring is still there, yet nothing is logged or sent to
            // the audio thread.
            if (spectrum > 4)
            {
                EXPECT_TRUE (commands.empty()) << "a confirmation at the limit changes nothing, spectrum " << spectrum;
            }
        }
    }

    const auto slotIndex = static_cast<size_t> (placedEvent.slot);
    // Placing and deepening are the two interventions.
    EXPECT_EQ (engine.getSnapshot().interventionCount, 2);

    // The ring stops: the notch rises at 1 dB/s without a word until it is freed.
    std::vector<NotchEvent> releaseEvents;
    double silentSec = 0.0;
    double lastGainDb = -18.0;
    // Silence in 4096-sample chunks, about 85 ms or four spectra each, until the release event
    // appears or 25 s pass.
    while (silentSec < 25.0 && releaseEvents.empty())
    {
        feed (fftSize);
        silentSec += fftSize / sampleRate;
        analyse();
        releaseEvents = takeNewEvents();

        const auto slot = engine.getSnapshot().slots[slotIndex];
        if (releaseEvents.empty())
        {
            ASSERT_TRUE (slot.active) << "freed without an event after " << silentSec << " s";
            // The gain only climbs while the slot waits to be freed.
            EXPECT_GE (slot.gainDb, lastGainDb) << "after " << silentSec << " s";
            lastGainDb = slot.gainDb;
        }
    }

    ASSERT_EQ (releaseEvents.size(), 1u);
    const auto& release = releaseEvents[0];
    EXPECT_EQ (release.type, released);
    EXPECT_EQ (release.slot, placedEvent.slot);
    EXPECT_EQ (release.frequencyHz, placedEvent.frequencyHz);
    // The logged gain is the one before the last release step, which at 1 dB/s moves it by hopSec
    // dB, so it lies in [freeAboveDb − 0.02133, freeAboveDb).
    EXPECT_LT (release.gainDb, NotchSlotManager::freeAboveDb) << "the gain before the last release step";
    EXPECT_GE (release.gainDb, NotchSlotManager::freeAboveDb - hopSec - 1e-9);
    EXPECT_FALSE (release.fixed);
    // silentSec grows in steps of 4096 / 48000 ≈ 0.0853 s, so the release is only placed within a
    // window around 18 s.
    EXPECT_GT (silentSec, 17.0) << "18 dB at 1 dB/s";
    EXPECT_LT (silentSec, 19.5) << "18 dB at 1 dB/s";
    EXPECT_GT (lastGainDb, -1.0) << "the gain rose steadily towards 0 dB";

    const auto snapshot = engine.getSnapshot();
    EXPECT_FALSE (snapshot.slots[slotIndex].active);
    EXPECT_EQ (snapshot.interventionCount, 2) << "spectra that only release count nothing";
    EXPECT_EQ (snapshot.channelInterventionCounts[0], 2);
}

TEST_F (AnalysisStep, MadeFixedAloneIsNoIntervention)
{
    prepare (1);
    // Four spectra: placed and deepened, two interventions.
    feed (fftSize + 3 * hopSize, { ring1k });
    analyse();
    ASSERT_EQ (engine.getSnapshot().interventionCount, 2);
    takeNewEvents();

    // Ringout on; the next spectrum turns the dynamic notch into a fixed one.
    setSwitches (false, false, 0.6, true);
    feed (hopSize, { ring1k });
    EXPECT_EQ (analyse(), 1);

    const auto events = takeNewEvents();
    ASSERT_EQ (events.size(), 1u);
    EXPECT_EQ (events[0].type, madeFixed);
    EXPECT_TRUE (events[0].fixed);
    const auto snapshot = engine.getSnapshot();
    // Making a notch fixed logs an event but leaves both intervention counts at 2.
    EXPECT_EQ (snapshot.interventionCount, 2);
    EXPECT_EQ (snapshot.channelInterventionCounts[0], 2);
}

TEST_F (AnalysisStep, EventTimesAreTheWallClockInWholeMilliseconds)
{
    prepare (1);
    // The events must fall between this reading and the one after the clear.
    const double before = wallClockMsNow();
    feed (fftSize + 3 * hopSize, { ring1k, ring2k5 });
    analyse();
    // Clears after the four spectra; the next analyse carries the clear out.
    engine.requestReset (false);
    analyse();
    const double after = wallClockMsNow();

    const auto events = takeNewEvents();
    // Two rings placed, both deepened, then both cleared.
    const std::vector<int32_t> expectedTypes { created, created, deepened, deepened, cleared, cleared };
    ASSERT_EQ (events.size(), expectedTypes.size());

    for (size_t k = 0; k < events.size(); ++k)
    {
        EXPECT_EQ (events[k].type, expectedTypes[k]) << "event " << k;
        // A whole number of milliseconds.
        EXPECT_EQ (events[k].timeMs, std::floor (events[k].timeMs)) << "event " << k << " at " << events[k].timeMs;
        EXPECT_GE (events[k].timeMs, before) << "event " << k;
        EXPECT_LE (events[k].timeMs, after) << "event " << k;
    }

    // Events of one spectrum, or of one clear, share their time.
    EXPECT_EQ (events[0].timeMs, events[1].timeMs);
    EXPECT_EQ (events[2].timeMs, events[3].timeMs);
    EXPECT_EQ (events[4].timeMs, events[5].timeMs);
}

TEST_F (AnalysisStep, ChannelHistoriesFollowTheInputWhilePaused)
{
    // Different signals per channel, so a swap or a misplaced write shows.
    const std::vector<Tone> tones { { 1000.0, 0.5, 0.0 }, { 3000.0, 0.0, 0.25 } };
    // More than one window, so each history has wrapped once.
    constexpr int fed = 5000;

    prepare (2);
    // Bypassed: the histories must fill even though no spectrum is made.
    setSwitches (true, false);
    // Built from the same sampleClock before feed moves it on, so it is the very signal fed.
    auto reference = makeInput (fed, tones, sampleClock);
    feed (fed, tones);
    EXPECT_FALSE (engine.analyseStep());

    // The histories hold what the audio path sent: the high-passed input, before the notches.
    HighPassFilter highPass;
    // A fresh filter run over the same 512-sample blocks as feed, so its output can be compared
    // exactly with !=.
    highPass.prepare (sampleRate);
    for (int offset = 0; offset < fed; offset += blockSize)
    {
        float* block[2] = { reference[0].data() + offset, reference[1].data() + offset };
        highPass.process (block, 2, std::min (blockSize, fed - offset));
    }

    for (size_t c = 0; c < 2; ++c)
    {
        const auto& history = FeedbackEngineProbe::channelHistory (engine, c);
        const auto pos = FeedbackEngineProbe::channelHistoryPos (engine, c);
        ASSERT_EQ (history.size(), static_cast<size_t> (fftSize));
        // 5000 % 4096 = 904 samples past the wrap.
        EXPECT_EQ (pos, static_cast<size_t> (fed % fftSize)) << "channel " << c;

        int mismatches = 0;
        for (size_t k = 0; k < history.size(); ++k)
            if (history[(pos + k) % history.size()] != reference[c][static_cast<size_t> (fed - fftSize) + k])
                ++mismatches;
        EXPECT_EQ (mismatches, 0) << "channel " << c << ": the oldest sample sits at the write position";
    }

    // In mono the channel rings stay empty and the histories keep their zeros.
    prepare (1);
    feed (fed, tones);
    EXPECT_FALSE (engine.analyseStep());
    for (size_t c = 0; c < 2; ++c)
    {
        const auto& history = FeedbackEngineProbe::channelHistory (engine, c);
        EXPECT_EQ (FeedbackEngineProbe::channelHistoryPos (engine, c), 0u) << "channel " << c;
        EXPECT_EQ (std::count (history.begin(), history.end(), 0.0f), fftSize) << "channel " << c;
    }
}

// One setup: how loud the ring is in each channel and how many interventions each channel should
// be credited with.
struct ChannelCase
{
    const char* name;
    int channels;
    double leftAmplitude;
    double rightAmplitude;
    int32_t expectedLeft;
    int32_t expectedRight;
};

void PrintTo (const ChannelCase& c, std::ostream* os)
{
    *os << c.name;
}

class InterventionChannels : public AnalysisStep, public ::testing::WithParamInterface<ChannelCase>
{
};

TEST_P (InterventionChannels, CountsTheChannelsThatCarryTheRing)
{
    const auto& c = GetParam();
    prepare (c.channels);

    // Placed at the 3rd spectrum, deepened at the 4th, left alone at the limit after that.
    feed (fftSize + 7 * hopSize, { { 1000.0, c.leftAmplitude, c.rightAmplitude } });
    EXPECT_EQ (analyse(), 8);

    const auto snapshot = engine.getSnapshot();
    EXPECT_EQ (snapshot.interventionCount, 2);
    EXPECT_EQ (snapshot.channelInterventionCounts[0], c.expectedLeft);
    EXPECT_EQ (snapshot.channelInterventionCounts[1], c.expectedRight);
}

INSTANTIATE_TEST_SUITE_P (
    AnalysisStep, InterventionChannels,
    ::testing::Values (ChannelCase { "Mono", 1, 0.5, 0.0, 2, 0 },
                       ChannelCase { "LeftOnlyRight20dBLower", 2, 0.5, 0.05, 2, 0 },
                       ChannelCase { "RightOnlyLeft20dBLower", 2, 0.05, 0.5, 0, 2 },
                       ChannelCase { "EqualInBoth", 2, 0.5, 0.5, 2, 2 },
                       ChannelCase { "Right5dBLower", 2, 0.5, 0.5 * 0.5623, 2, 2 },
                       ChannelCase { "Right8dBLower", 2, 0.5, 0.5 * 0.3981, 2, 0 }),
    [] (const ::testing::TestParamInfo<ChannelCase>& info) { return std::string (info.param.name); });

// An active slot with Q 20 and one repetition; the serial marks each placement, and the recycled
// cases give the new one a different serial.
NotchSlot activeSlot (double frequencyHz, double gainDb, uint64_t placementSerial, bool fixed = false)
{
    NotchSlot slot;
    slot.active = true;
    slot.fixed = fixed;
    slot.frequencyHz = frequencyHz;
    slot.q = 20.0;
    slot.gainDb = gainDb;
    slot.placementSerial = placementSerial;
    slot.repetitions = 1;
    return slot;
}

// Marks a case that must log nothing; the six event types take the values 0 to 5 in the log test
// below.
constexpr int32_t noEvent = -1;

// When type names an event, the fields after it are what that event must carry;
// previousFrequencyHz is non-zero only for a recycled slot.
struct DiffCase
{
    const char* name;
    NotchSlot before;
    NotchSlot after;
    bool cleared;
    int32_t type;
    double frequencyHz;
    double gainDb;
    double previousFrequencyHz;
    bool fixed;
};

TEST (DiffSlots, OneEventPerSlotByTheFirstMatchingRule)
{
    const NotchSlot empty;
    // Rules the cases show: a slot that empties is cleared when clearing and released otherwise; a
    // new placement serial means recycled, with the old frequency kept; turning fixed wins over
    // deepening; deepening must exceed 0.5 dB (−12 to −12.51 counts, to −12.5 does not); a rising
    // gain or no change logs nothing, and clearing changes nothing for a slot that stays.
    const DiffCase cases[] = {
        { "both empty", empty, empty, false, noEvent, 0, 0, 0, false },
        { "both empty, clearing", empty, empty, true, noEvent, 0, 0, 0, false },
        { "placed", empty, activeSlot (1000, -12, 1), false, created, 1000, -12, 0, false },
        { "placed fixed", empty, activeSlot (800, -12, 1, true), false, created, 800, -12, 0, true },
        { "freed by the release", activeSlot (1000, -0.06, 1), empty, false, released, 1000, -0.06, 0, false },
        { "removed by a clear", activeSlot (1000, -18, 1), empty, true, cleared, 1000, -18, 0, false },
        { "fixed removed by a clear", activeSlot (500, -9, 1, true), empty, true, cleared, 500, -9, 0, true },
        { "recycled", activeSlot (1000, -18, 1), activeSlot (2000, -12, 2), false, recycled, 2000, -12, 1000, false },
        { "recycled into a fixed notch", activeSlot (1000, -18, 1), activeSlot (2000, -12, 2, true), false, recycled, 2000, -12, 1000, true },
        { "made fixed", activeSlot (1000, -12, 1), activeSlot (1000, -12, 1, true), false, madeFixed, 1000, -12, 0, true },
        { "made fixed and deepened", activeSlot (1000, -12, 1), activeSlot (1000, -18, 1, true), false, madeFixed, 1000, -18, 0, true },
        { "deepened", activeSlot (1000, -12, 1), activeSlot (1000, -18, 1), false, deepened, 1000, -18, 0, false },
        { "fixed notch deepened", activeSlot (1000, -12, 1, true), activeSlot (1000, -18, 1, true), false, deepened, 1000, -18, 0, true },
        { "deepened by just over 0.5 dB", activeSlot (1000, -12, 1), activeSlot (1000, -12.51, 1), false, deepened, 1000, -12.51, 0, false },
        { "deepened by exactly 0.5 dB", activeSlot (1000, -12, 1), activeSlot (1000, -12.5, 1), false, noEvent, 0, 0, 0, false },
        { "deepened by 0.3 dB", activeSlot (1000, -12, 1), activeSlot (1000, -12.3, 1), false, noEvent, 0, 0, 0, false },
        { "a release step", activeSlot (1000, -18, 1), activeSlot (1000, -17.98, 1), false, noEvent, 0, 0, 0, false },
        { "raised to a shallower limit", activeSlot (1000, -30, 1), activeSlot (1000, -18, 1), false, noEvent, 0, 0, 0, false },
        { "unchanged", activeSlot (1000, -18, 1), activeSlot (1000, -18, 1), false, noEvent, 0, 0, 0, false },
        { "fixed, unchanged, clearing", activeSlot (500, -9, 1, true), activeSlot (500, -9, 1, true), true, noEvent, 0, 0, 0, false },
    };

    // Any slot but 0, so a wrong index in the event shows.
    constexpr size_t slotUnderTest = 7;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        NotchSlotArray before {}, after {};
        before[slotUnderTest] = c.before;
        after[slotUnderTest] = c.after;

        const auto events = diffSlots (before, after, c.cleared);
        if (c.type == noEvent)
        {
            EXPECT_TRUE (events.empty());
            continue;
        }

        ASSERT_EQ (events.size(), 1u);
        const auto& e = events[0];
        EXPECT_EQ (e.type, c.type);
        EXPECT_EQ (e.slot, static_cast<int32_t> (slotUnderTest));
        EXPECT_EQ (e.frequencyHz, c.frequencyHz);
        EXPECT_EQ (e.gainDb, c.gainDb);
        EXPECT_EQ (e.previousFrequencyHz, c.previousFrequencyHz);
        EXPECT_EQ (e.fixed, c.fixed);
        // diffSlots leaves serial and time at zero; NotchEventLog::push fills them, as the next
        // test shows.
        EXPECT_EQ (e.serial, 0u) << "the log numbers the events";
        EXPECT_EQ (e.timeMs, 0.0) << "the log stamps the events";
    }

    // Several slots change at once: one event each, in slot order.
    NotchSlotArray before {}, after {};
    // Changed in slot order 20, 9, 2 as written, yet the events come out sorted by slot.
    before[20] = activeSlot (4000, -12, 1);
    after[20] = activeSlot (4000, -18, 1);
    before[9] = activeSlot (700, -0.06, 2);
    after[2] = activeSlot (1500, -12, 3);
    const auto events = diffSlots (before, after, false);
    ASSERT_EQ (events.size(), 3u);
    EXPECT_EQ (events[0].slot, 2);
    EXPECT_EQ (events[0].type, created);
    EXPECT_EQ (events[1].slot, 9);
    EXPECT_EQ (events[1].type, released);
    EXPECT_EQ (events[2].slot, 20);
    EXPECT_EQ (events[2].type, deepened);
}

TEST (NotchEventLog, ABurstOf600KeepsTheNewest512AndCountsEveryCut)
{
    std::vector<NotchEvent> burst (600);
    for (size_t i = 0; i < burst.size(); ++i)
    {
        // Types 0 to 5 in turn, so each occurs 100 times in 600.
        burst[i].type = static_cast<int32_t> (i % 6);  // each of the six types 100 times
        burst[i].slot = static_cast<int32_t> (i % numNotchSlots);
        // The frequency identifies each event: the one with serial s has 100 + (s − 1) Hz.
        burst[i].frequencyHz = 100.0 + static_cast<double> (i);
    }
    // A wall-clock time in milliseconds; push stamps every event it takes with it.
    constexpr double timeMs = 1.7e12;

    // One push of 600, and 600 pushes of one, leave the same log.
    NotchEventLog oneBurst, oneByOne;
    oneBurst.push (burst, timeMs);
    for (const auto& e : burst)
        oneByOne.push ({ e }, timeMs);

    for (const auto* log : { &oneBurst, &oneByOne })
    {
        SCOPED_TRACE (log == &oneBurst ? "one burst" : "one by one");
        EXPECT_EQ (log->lastSerial, 600u);
        EXPECT_EQ (log->sessionCutCount, 200) << "created and recycled, the dropped ones included";

        const auto all = log->getSince (0);
        // 512 kept of 600: serials 89 to 600.
        ASSERT_EQ (all.size(), 512u);
        for (size_t k = 0; k < all.size(); ++k)
        {
            ASSERT_EQ (all[k].serial, 89u + k);
            // Serial 89 + k was burst index 88 + k, so its frequency is 188 + k Hz.
            ASSERT_EQ (all[k].frequencyHz, 100.0 + 88.0 + static_cast<double> (k)) << "serial " << all[k].serial;
            ASSERT_EQ (all[k].timeMs, timeMs);
        }

        EXPECT_TRUE (log->getSince (600).empty()) << "nothing newer than the newest";
        EXPECT_TRUE (log->getSince (1000).empty());
        // 88 is one below the oldest serial kept and 17 far below it: both readers get the whole
        // log.
        EXPECT_EQ (log->getSince (88).size(), 512u) << "a reader that fell behind gets the 512 newest";
        EXPECT_EQ (log->getSince (17).size(), 512u);

        // Serials above 500: 501 to 600.
        const auto tail = log->getSince (500);
        ASSERT_EQ (tail.size(), 100u);
        EXPECT_EQ (tail.front().serial, 501u);
        EXPECT_EQ (tail.back().serial, 600u);
    }

    // The serials go on from where they were.
    oneBurst.push ({ NotchEvent {} }, timeMs + 1.0);
    EXPECT_EQ (oneBurst.events.back().serial, 601u);
    EXPECT_EQ (oneBurst.events.size(), 512u);
    EXPECT_EQ (oneBurst.events.front().serial, 90u);
    EXPECT_EQ (oneBurst.sessionCutCount, 201);
}
} // namespace
