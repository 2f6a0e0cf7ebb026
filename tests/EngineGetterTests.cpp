/*
 * Tests the engine's reader-side getters and its plain records: the defaults of the snapshot,
 * command and event records, the snapshot after one process call, the latest-spectrum getter
 * before and after the first transform and across a restart, and the storing and listing of fixed
 * notches. The helpers feed a mono signal through process in blocks, empty the command queue
 * through the probe, and compare fixed notches field by field. Storing fixed notches is checked
 * through the 24 commands it queues, one per slot in slot order, which the next process call
 * consumes.
 */
#include "FeedbackEngineProbe.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// The per-slot loop runs over whatever size the snapshot has, so wrong slot defaults are reported
// with their slot index even when the count of 24 checked after it is also wrong; which names the
// case in every failure message.
void expectDefaultSnapshot (const EngineSnapshot& s, const char* which)
{
    for (size_t i = 0; i < s.slots.size(); ++i)
    {
        const auto& slot = s.slots[i];
        EXPECT_FALSE (slot.active) << which << " slot " << i;
        EXPECT_FALSE (slot.fixed) << which << " slot " << i;
        EXPECT_EQ (slot.frequencyHz, 0.0) << which << " slot " << i;
        EXPECT_EQ (slot.q, 30.0) << which << " slot " << i;
        EXPECT_EQ (slot.gainDb, 0.0) << which << " slot " << i;
        EXPECT_EQ (slot.placementSerial, 0u) << which << " slot " << i;
        EXPECT_EQ (slot.repetitions, 0) << which << " slot " << i;
        EXPECT_EQ (slot.lastHitSec, 0.0) << which << " slot " << i;
    }
    EXPECT_EQ (s.slots.size(), 24u) << which;
    EXPECT_EQ (s.expanderGainDb, 0.0f) << which;
    EXPECT_EQ (s.sampleRate, 48000.0) << which;
    EXPECT_EQ (s.sessionCutCount, 0) << which;
    EXPECT_EQ (s.numChannels, 1) << which;
    for (size_t c = 0; c < 2; ++c)
    {
        EXPECT_EQ (s.inputLevelDb[c], -120.0f) << which << " channel " << c;
        EXPECT_EQ (s.outputLevelDb[c], -120.0f) << which << " channel " << c;
        EXPECT_EQ (s.channelInterventionCounts[c], 0) << which << " channel " << c;
    }
    EXPECT_EQ (s.interventionCount, 0) << which;
}

// Cuts the signal into blocks of blockSize and sends each through process as one channel; the last
// block may be short, e.g. 4095 samples at 512 give seven full blocks and one of 511.
void feed (FeedbackEngine& engine, const std::vector<float>& signal, int blockSize)
{
    std::vector<float> block (static_cast<size_t> (blockSize));
    for (size_t offset = 0; offset < signal.size(); offset += block.size())
    {
        const auto n = std::min (block.size(), signal.size() - offset);
        std::copy_n (signal.begin() + static_cast<std::ptrdiff_t> (offset), n, block.begin());
        // Only the first n samples of the reused block are passed, so stale samples left from a
        // longer earlier block never reach the engine.
        float* channels[1] = { block.data() };
        engine.process (channels, 1, static_cast<int> (n));
    }
}

// Pops until the queue reports empty, which leaves it empty, so a later drain counts only the
// commands of the calls made since.
std::vector<NotchCommand> drainCommands (FeedbackEngine& engine)
{
    std::vector<NotchCommand> commands;
    NotchCommand command;
    while (FeedbackEngineProbe::commandQueue (engine).pop (command))
        commands.push_back (command);
    return commands;
}

// Exact comparison: the stored notches must come back with the very values they were given.
bool sameNotch (const FixedNotch& a, const FixedNotch& b)
{
    return a.frequencyHz == b.frequencyHz && a.q == b.q && a.gainDb == b.gainDb;
}
} // namespace

TEST (EngineRecords, DefaultsOfTheRecords)
{
    // A default-constructed snapshot already reads 48 kHz, one channel and -120 dB meters, not
    // zeros.
    expectDefaultSnapshot (EngineSnapshot {}, "default-constructed snapshot");

    const NotchCommand command;
    EXPECT_EQ (command.slot, 0);
    EXPECT_FALSE (command.active);
    EXPECT_EQ (command.frequencyHz, 1000.0);
    EXPECT_EQ (command.q, 30.0);
    EXPECT_EQ (command.gainDb, 0.0);

    const NotchEvent event;
    EXPECT_EQ (event.serial, 0u);
    EXPECT_EQ (event.previousFrequencyHz, 0.0);
    EXPECT_FALSE (event.fixed);

    // Stored states and the user interface depend on these values.
    EXPECT_EQ (static_cast<int> (created), 0);
    EXPECT_EQ (static_cast<int> (deepened), 1);
    EXPECT_EQ (static_cast<int> (recycled), 2);
    EXPECT_EQ (static_cast<int> (released), 3);
    EXPECT_EQ (static_cast<int> (madeFixed), 4);
    EXPECT_EQ (static_cast<int> (cleared), 5);
}

TEST (EngineGetters, FreshEngineSnapshotIsTheDefault)
{
    FeedbackEngine engine;
    expectDefaultSnapshot (engine.getSnapshot(), "fresh engine");
}

// Both input meters follow the peak magnitude: left is a steady 0.5, so 20 log10(0.5) is about
// -6.02 dB; right holds one sample of -0.25 among zeros, so its meter reads about -12.04 dB, which
// an RMS level could not give.
TEST (EngineGetters, SnapshotCarriesMetersRateAndChannelsOfTheAudioSide)
{
    FeedbackEngine engine;
    engine.prepare (44100.0, 256, 2);
    std::vector<float> left (256, 0.5f), right (256, 0.0f);
    right[100] = -0.25f;
    float* channels[2] = { left.data(), right.data() };
    engine.process (channels, 2, 256);

    const auto s = engine.getSnapshot();
    EXPECT_EQ (s.sampleRate, 44100.0);
    EXPECT_EQ (s.numChannels, 2);
    EXPECT_FLOAT_EQ (s.inputLevelDb[0], static_cast<float> (20.0 * std::log10 (0.5 + 1e-9)));
    EXPECT_FLOAT_EQ (s.inputLevelDb[1], static_cast<float> (20.0 * std::log10 (0.25 + 1e-9)));
    EXPECT_LT (s.outputLevelDb[0], 0.0f);
    EXPECT_GT (s.outputLevelDb[0], -12.0f);
}

// A false return must leave every output argument as it was, so the caller's buffer, width and
// serial are not disturbed.
TEST (EngineGetters, NoSpectrumBeforeTheFirstLeavesTheOutputsAlone)
{
    FeedbackEngine engine;
    std::vector<float> spectrum { 1.0f, 2.0f, 3.0f };
    double binWidth = 123.0;
    int serial = 77;

    EXPECT_FALSE (engine.getLatestSpectrum (spectrum, binWidth, serial)) << "fresh engine";

    // One sample short of the first full transform.
    engine.prepare (48000.0, 512, 1);
    // The first transform needs 4096 samples; 4095 arrive as seven blocks of 512 and one of 511,
    // and analyseStep reports no work.
    feed (engine, testsignals::sine (1000.0, 0.5, 4095, 48000.0), 512);
    EXPECT_FALSE (engine.analyseStep());
    EXPECT_FALSE (engine.getLatestSpectrum (spectrum, binWidth, serial)) << "4095 samples";

    EXPECT_EQ (spectrum, (std::vector<float> { 1.0f, 2.0f, 3.0f }));
    EXPECT_EQ (binWidth, 123.0);
    EXPECT_EQ (serial, 77);
}

// A restart may change the rate: the kept spectrum keeps the bin width it was made with,
// and the next one has the new rate's.
TEST (EngineGetters, SpectrumAfterTheFirstTransformSurvivesARestart)
{
    struct Case
    {
        double sampleRate, binWidthHz, restartRate;
    };
    // The bin width is the rate over 4096: 48000 / 4096 = 11.71875 and 44100 / 4096 =
    // 10.7666015625. The third case restarts at a lower rate, the second at the same one.
    for (const auto& c : { Case { 48000.0, 11.71875, 96000.0 }, Case { 44100.0, 10.7666015625, 44100.0 },
                           Case { 44100.0, 10.7666015625, 22050.0 } })
    {
        FeedbackEngine engine;
        engine.prepare (c.sampleRate, 512, 1);
        feed (engine, testsignals::sine (1500.0, 0.5, 4096, c.sampleRate), 512);
        ASSERT_TRUE (engine.analyseStep()) << c.sampleRate << " Hz";

        std::vector<float> spectrum;
        double binWidth = 0.0;
        int serial = 0;
        ASSERT_TRUE (engine.getLatestSpectrum (spectrum, binWidth, serial)) << c.sampleRate << " Hz";
        EXPECT_EQ (binWidth, c.binWidthHz) << c.sampleRate << " Hz";
        EXPECT_EQ (serial, 1) << c.sampleRate << " Hz";
        // 2049 bins are the 4096-point transform's half plus one.
        ASSERT_EQ (spectrum.size(), 2049u) << c.sampleRate << " Hz";

        // The tone must peak within one bin of 1500 Hz: at 48 kHz that is bin 128 exactly, at 44.1
        // kHz near bin 139.3.
        const auto peakBin = std::max_element (spectrum.begin(), spectrum.end()) - spectrum.begin();
        EXPECT_NEAR (static_cast<double> (peakBin) * binWidth, 1500.0, binWidth) << c.sampleRate << " Hz";

        // No new samples: no new spectrum, the serial stays.
        EXPECT_FALSE (engine.analyseStep());

        // A device restart keeps the last spectrum, its serial and its bin width.
        engine.prepare (c.restartRate, 256, 2);
        std::vector<float> after;
        double afterWidth = 0.0;
        int afterSerial = 0;
        ASSERT_TRUE (engine.getLatestSpectrum (after, afterWidth, afterSerial)) << c.sampleRate << " Hz";
        EXPECT_EQ (after, spectrum) << c.sampleRate << " Hz";
        EXPECT_EQ (afterSerial, 1) << c.sampleRate << " Hz";
        EXPECT_EQ (afterWidth, c.binWidthHz) << c.sampleRate << " Hz, restarted at " << c.restartRate;

        // Another 4096 samples make spectrum 2, at the new rate.
        feed (engine, testsignals::sine (1500.0, 0.5, 4096, c.restartRate), 512);
        // The restart keeps no partial transform's worth of old samples in the count checked here;
        // 4096 fresh samples at the new rate give spectrum 2, with width restartRate / 4096, e.g.
        // 96000 / 4096 = 23.4375.
        ASSERT_TRUE (engine.analyseStep());
        ASSERT_TRUE (engine.getLatestSpectrum (after, afterWidth, afterSerial));
        EXPECT_EQ (afterSerial, 2) << c.sampleRate << " Hz";
        EXPECT_EQ (afterWidth, c.restartRate / 4096.0) << c.sampleRate << " Hz, restarted at " << c.restartRate;
    }
}

TEST (EngineGetters, SetFixedNotchesWithAnEmptyListRemovesEveryFixedNotch)
{
    FeedbackEngine engine;
    engine.prepare (48000.0, 512, 1);

    engine.setFixedNotches ({ { 1000.0, 20.0, -12.0 }, { 2000.0, 20.0, -6.0 }, { 3000.0, 20.0, -18.0 } });
    // Three fixed notches still queue a command for every one of the 24 slots.
    ASSERT_EQ (drainCommands (engine).size(), 24u);

    // A dynamic notch must survive.
    auto& slots = FeedbackEngineProbe::slotManager (engine).slots;
    // The dynamic notch is written straight into the slot manager, bypassing the queue, so only
    // the clearing call's own commands follow.
    slots[10].active = true;
    slots[10].frequencyHz = 500.0;
    slots[10].gainDb = -9.0;
    slots[10].q = 20.0;

    engine.setFixedNotches ({});

    EXPECT_TRUE (engine.getFixedNotches().empty());
    const auto snapshot = engine.getSnapshot();
    for (size_t i = 0; i < snapshot.slots.size(); ++i)
    {
        EXPECT_FALSE (snapshot.slots[i].fixed) << "slot " << i;
        EXPECT_EQ (snapshot.slots[i].active, i == 10) << "slot " << i;
    }

    // Clearing the fixed notches again queues all 24 commands: slot 10 carries its dynamic notch's
    // frequency and gain, every other slot is switched off.
    const auto commands = drainCommands (engine);
    ASSERT_EQ (commands.size(), 24u);
    for (int i = 0; i < 24; ++i)
    {
        const auto& command = commands[static_cast<size_t> (i)];
        EXPECT_EQ (command.slot, i) << "commands go in slot order";
        EXPECT_EQ (command.active, i == 10) << "slot " << i;
    }
    EXPECT_EQ (commands[10].frequencyHz, 500.0);
    EXPECT_EQ (commands[10].gainDb, -9.0);
    EXPECT_TRUE (engine.getEventsSince (0).empty()) << "installing fixed notches logs no event";
}

TEST (EngineGetters, SetFixedNotchesPlacesAtMostEight)
{
    FeedbackEngine engine;
    engine.prepare (48000.0, 512, 2);

    std::vector<FixedNotch> nine;
    for (int i = 0; i < 9; ++i)
        nine.push_back ({ 200.0 * (i + 1), 10.0 + i, -3.0 - i });
    // Nine notches are offered; only the first eight, in the given order, are kept.
    engine.setFixedNotches (nine);

    const auto placed = engine.getFixedNotches();
    ASSERT_EQ (placed.size(), 8u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_TRUE (sameNotch (placed[i], nine[i])) << "notch " << i;

    const auto commands = drainCommands (engine);
    ASSERT_EQ (commands.size(), 24u);
    for (int i = 0; i < 24; ++i)
    {
        const auto& command = commands[static_cast<size_t> (i)];
        EXPECT_EQ (command.slot, i);
        // On an empty manager the kept notches take slots 0 to 7, each command carrying its
        // notch's frequency and gain.
        EXPECT_EQ (command.active, i < 8) << "slot " << i;
        if (i < 8)
        {
            EXPECT_EQ (command.frequencyHz, nine[static_cast<size_t> (i)].frequencyHz) << "slot " << i;
            EXPECT_EQ (command.gainDb, nine[static_cast<size_t> (i)].gainDb) << "slot " << i;
        }
    }

    // The audio thread applies them at its next block.
    engine.setFixedNotches (nine);
    std::vector<float> left (64, 0.0f), right (64, 0.0f);
    float* channels[2] = { left.data(), right.data() };
    engine.process (channels, 2, 64);
    const auto& bank = FeedbackEngineProbe::notchBank (engine);
    EXPECT_TRUE (bank.slots[7].active);
    // Slot 7 holds nine[7], whose gain is -3 - 7 = -10 dB.
    EXPECT_EQ (bank.slots[7].targetGainDb, -10.0);
    EXPECT_FALSE (bank.slots[8].active);
    // One process call takes every pending command off the queue.
    EXPECT_EQ (FeedbackEngineProbe::commandQueue (engine).available(), 0u);
}

TEST (EngineGetters, FixedNotchesAreListedInSlotOrder)
{
    FeedbackEngine engine;
    engine.prepare (48000.0, 512, 1);

    // Every slot holds a dynamic notch; the oldest placements give way first, so the
    // fixed notches land in slots 10, 3 and 20, in that order.
    auto& manager = FeedbackEngineProbe::slotManager (engine);
    for (size_t i = 0; i < manager.slots.size(); ++i)
    {
        auto& slot = manager.slots[i];
        slot.active = true;
        slot.frequencyHz = 100.0 + static_cast<double> (i);
        slot.gainDb = -6.0;
        slot.placementSerial = 100 + i;
    }
    manager.slots[10].placementSerial = 1;
    manager.slots[3].placementSerial = 2;
    manager.slots[20].placementSerial = 3;
    // The counter is set above every serial given to the slots, the highest being 123.
    manager.serialCounter = 200;

    const std::vector<FixedNotch> given = { { 1000.0, 20.0, -12.0 }, { 2000.0, 20.0, -12.0 }, { 3000.0, 20.0, -12.0 } };
    engine.setFixedNotches (given);

    const auto snapshot = engine.getSnapshot();
    EXPECT_EQ (snapshot.slots[10].frequencyHz, 1000.0);
    EXPECT_EQ (snapshot.slots[3].frequencyHz, 2000.0);
    EXPECT_EQ (snapshot.slots[20].frequencyHz, 3000.0);

    // The list follows slot order, not the given order, so slot 3's notch, given second, comes
    // first.
    const auto listed = engine.getFixedNotches();
    ASSERT_EQ (listed.size(), 3u);
    EXPECT_TRUE (sameNotch (listed[0], given[1])) << "slot 3 first";
    EXPECT_TRUE (sameNotch (listed[1], given[0])) << "then slot 10";
    EXPECT_TRUE (sameNotch (listed[2], given[2])) << "then slot 20";
}
