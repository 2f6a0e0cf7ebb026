#include "engine/BiquadCoefficients.h"
#include "engine/NotchFilterBank.h"
#include "tests/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

namespace
{
NotchCommand activeCommand (int slot, double frequencyHz, double q, double gainDb)
{
    NotchCommand c;
    c.slot = slot;
    c.active = true;
    c.frequencyHz = frequencyHz;
    c.q = q;
    c.gainDb = gainDb;
    return c;
}

NotchCommand releaseCommand (int slot)
{
    NotchCommand c;
    c.slot = slot;
    c.active = false;
    return c;
}

// Runs silent stereo blocks of `blockSize` samples; the ramps do not depend on the audio.
void runSilence (NotchFilterBank& bank, int blockSize, int numBlocks = 1)
{
    std::vector<float> left (static_cast<size_t> (blockSize)), right (static_cast<size_t> (blockSize));
    for (int b = 0; b < numBlocks; ++b)
    {
        float* channels[2] = { left.data(), right.data() };
        bank.process (channels, 2, blockSize);
    }
}

struct ChunkState
{
    double gainDb, frequencyHz, q;
};

// One 16-sample chunk at a time, recording a slot after each.
std::vector<ChunkState> traceChunks (NotchFilterBank& bank, int slot, int numChunks)
{
    std::vector<ChunkState> trace;
    for (int k = 0; k < numChunks; ++k)
    {
        runSilence (bank, NotchFilterBank::chunkSize);
        const auto& s = bank.slots[slot];
        trace.push_back ({ s.gainDb, s.frequencyHz, s.q });
    }
    return trace;
}

bool sameSlot (const NotchFilterSlot& a, const NotchFilterSlot& b)
{
    // NaN-safe field comparison through the bytes: every field is a plain value.
    return a.active == b.active && std::memcmp (&a.targetFrequencyHz, &b.targetFrequencyHz,
                                                sizeof (NotchFilterSlot) - offsetof (NotchFilterSlot, targetFrequencyHz)) == 0;
}

void expectCoefficients (const Biquad& b, const BiquadCoefficients& c, const char* what)
{
    EXPECT_EQ (b.b0, c.b0) << what;
    EXPECT_EQ (b.b1, c.b1) << what;
    EXPECT_EQ (b.b2, c.b2) << what;
    EXPECT_EQ (b.a1, c.a1) << what;
    EXPECT_EQ (b.a2, c.a2) << what;
}
} // namespace

TEST (NotchFilterBank, PrepareIdlesEverySlotAt1000Hz)
{
    NotchFilterBank bank;
    EXPECT_EQ (bank.sampleRate, 48000.0);
    EXPECT_DOUBLE_EQ (bank.rampStep, 0.05);

    for (int i = 0; i < numNotchSlots; ++i)
        bank.applyCommand (activeCommand (i, 300.0 + 100.0 * i, 10.0, -20.0));
    runSilence (bank, 512, 4);

    bank.prepare (44100.0);
    EXPECT_EQ (bank.sampleRate, 44100.0);
    EXPECT_DOUBLE_EQ (bank.rampStep, 24.0 / 441.0);

    const NotchFilterSlot idle;
    EXPECT_FALSE (idle.active);
    EXPECT_EQ (idle.targetFrequencyHz, 1000.0);
    EXPECT_EQ (idle.targetQ, 30.0);
    EXPECT_EQ (idle.frequencyHz, 1000.0);
    EXPECT_EQ (idle.q, 30.0);
    EXPECT_EQ (idle.gainDb, 0.0);
    for (int i = 0; i < numNotchSlots; ++i)
    {
        EXPECT_TRUE (sameSlot (bank.slots[i], idle)) << "slot " << i;
        expectCoefficients (bank.slots[i].biquads[1], BiquadCoefficients {}, "identity after prepare");
    }
}

// Idle slots are identities: with nothing to do, the bank passes audio bit for bit.
TEST (NotchFilterBank, IdleBankPassesAudioUntouched)
{
    NotchFilterBank bank;
    auto left = testsignals::whiteNoise (1.0, 5000, 51);
    auto right = testsignals::pinkNoise (0.3, 5000, 52);
    const auto inLeft = left, inRight = right;
    float* channels[2] = { left.data(), right.data() };
    bank.process (channels, 2, 5000);
    EXPECT_EQ (left, inLeft);
    EXPECT_EQ (right, inRight);
}

// A new notch in a slot that sat elsewhere: the jump happens in the first chunk (the slot
// is at 0 dB), then the gain falls 0.8 dB per 16-sample chunk and reaches -12 dB after 15
// more chunks (240 samples, 5 ms at 48 kHz).
TEST (NotchFilterBank, NewNotchJumpsAtOnceAndRampsDownIn15Chunks)
{
    NotchFilterBank bank;
    bank.applyCommand (activeCommand (5, 2000.0, 25.0, -12.0));
    const auto trace = traceChunks (bank, 5, 20);

    EXPECT_EQ (trace[0].frequencyHz, 2000.0);
    EXPECT_EQ (trace[0].q, 25.0);
    EXPECT_EQ (trace[0].gainDb, 0.0);
    for (int k = 1; k <= 15; ++k)
        EXPECT_NEAR (trace[static_cast<size_t> (k)].gainDb, -0.8 * k, 1e-9) << "chunk " << k + 1;
    EXPECT_EQ (trace[15].gainDb, -12.0) << "the target after 15 chunks of ramp";
    for (size_t k = 16; k < trace.size(); ++k)
        EXPECT_EQ (trace[k].gainDb, -12.0) << "holding, chunk " << k + 1;

    expectCoefficients (bank.slots[5].biquads[0], makePeakingEq (48000.0, 2000.0, 25.0, -12.0), "left section at the target");
    expectCoefficients (bank.slots[5].biquads[1], makePeakingEq (48000.0, 2000.0, 25.0, -12.0), "right section at the target");
}

// Moving a -30 dB notch: up to 0 dB at 0.8 dB per chunk (38 chunks, the last one shorter),
// the jump while inaudible, then 38 chunks down at the new frequency.
TEST (NotchFilterBank, MovingADeepNotchRampsUpJumpsAndRampsDown)
{
    NotchFilterBank bank;
    bank.applyCommand (activeCommand (0, 1000.0, 30.0, -30.0));  // the slot already sits at 1000 Hz, Q 30
    const auto down = traceChunks (bank, 0, 40);
    ASSERT_NEAR (down[36].gainDb, -29.6, 1e-9);
    ASSERT_EQ (down[37].gainDb, -30.0);

    bank.applyCommand (activeCommand (0, 3000.0, 12.0, -30.0));
    const auto trace = traceChunks (bank, 0, 100);

    int jumpChunk = -1;
    for (int k = 0; k < static_cast<int> (trace.size()); ++k)
    {
        const auto& t = trace[static_cast<size_t> (k)];
        if (t.frequencyHz != 1000.0)
        {
            jumpChunk = k + 1;
            break;
        }
        ASSERT_LE (t.gainDb, -0.01) << "chunk " << k + 1 << ": still cutting, so it must not have moved yet";
        ASSERT_EQ (t.q, 30.0) << "Q moved before the jump, chunk " << k + 1;
    }
    EXPECT_EQ (jumpChunk, 38) << "chunks up to 0 dB before the jump";
    ASSERT_GT (jumpChunk, 0);
    const auto& atJump = trace[static_cast<size_t> (jumpChunk - 1)];
    EXPECT_EQ (atJump.gainDb, 0.0);
    EXPECT_EQ (atJump.frequencyHz, 3000.0);
    EXPECT_EQ (atJump.q, 12.0);

    int reachChunk = -1;
    for (int k = jumpChunk; k < static_cast<int> (trace.size()); ++k)
        if (trace[static_cast<size_t> (k)].gainDb == -30.0)
        {
            reachChunk = k + 1 - jumpChunk;
            break;
        }
    EXPECT_EQ (reachChunk, 38) << "chunks down to -30 dB after the jump";

    // Never faster than 0.8 dB per chunk, in either direction.
    double previous = -30.0;
    for (const auto& t : trace)
    {
        EXPECT_LE (std::abs (t.gainDb - previous), 0.8 + 1e-9);
        previous = t.gainDb;
    }
}

TEST (NotchFilterBank, ReleaseRampsBackAtTheSameRateAndKeepsTheFrequency)
{
    NotchFilterBank bank;
    bank.applyCommand (activeCommand (23, 2500.0, 40.0, -12.0));
    runSilence (bank, 512);
    ASSERT_EQ (bank.slots[23].gainDb, -12.0);

    bank.applyCommand (releaseCommand (23));
    EXPECT_FALSE (bank.slots[23].active);
    EXPECT_EQ (bank.slots[23].targetGainDb, 0.0);

    const auto trace = traceChunks (bank, 23, 20);
    for (int k = 0; k < 15; ++k)
        EXPECT_NEAR (trace[static_cast<size_t> (k)].gainDb, -12.0 + 0.8 * (k + 1), 1e-9) << "chunk " << k + 1;
    EXPECT_EQ (trace[14].gainDb, 0.0);
    for (const auto& t : trace)
    {
        EXPECT_EQ (t.frequencyHz, 2500.0);
        EXPECT_EQ (t.q, 40.0);
    }
    EXPECT_EQ (bank.slots[23].targetFrequencyHz, 2500.0);
    EXPECT_EQ (bank.slots[23].targetQ, 40.0);
}

// At 22.05 kHz the bank carries notches up to 0.45 x the rate, 9922.5 Hz. One above it is
// kept (active, with its target) but not applied: it ramps to 0 dB like any other change
// and its sections pass the signal bit for bit, also at and beyond Nyquist.
TEST (NotchFilterBank, NotchAboveTheBandTheRateCarriesRampsOutAndPassesTheSignal)
{
    constexpr double rate = 22050.0;
    const double stepPerChunk = 24.0 / (0.01 * rate) * NotchFilterBank::chunkSize;

    NotchFilterBank bank;
    bank.prepare (rate);
    bank.applyCommand (activeCommand (0, 5000.0, 20.0, -18.0));
    bank.applyCommand (activeCommand (1, 0.45 * rate, 20.0, -18.0));
    runSilence (bank, 512);
    ASSERT_EQ (bank.slots[0].gainDb, -18.0);
    EXPECT_EQ (bank.slots[1].gainDb, -18.0) << "a notch right at the bound still cuts";

    bank.applyCommand (activeCommand (0, 10500.0, 20.0, -18.0));
    const auto trace = traceChunks (bank, 0, 40);
    double previous = -18.0;
    for (size_t k = 0; k < trace.size(); ++k)
    {
        EXPECT_LE (std::abs (trace[k].gainDb - previous), stepPerChunk + 1e-9) << "chunk " << k + 1;
        previous = trace[k].gainDb;
    }
    EXPECT_EQ (trace[8].frequencyHz, 5000.0) << "still cutting after 9 chunks, so not moved yet";
    EXPECT_EQ (trace.back().frequencyHz, 10500.0);
    EXPECT_EQ (trace.back().gainDb, 0.0);
    EXPECT_TRUE (bank.slots[0].active);
    EXPECT_EQ (bank.slots[0].targetGainDb, -18.0) << "the bank keeps the command's target";
    expectCoefficients (bank.slots[0].biquads[0], BiquadCoefficients {}, "identity above the bound");

    // Notches placed straight above the bound, up to and beyond Nyquist, change nothing.
    NotchFilterBank fresh;
    fresh.prepare (rate);
    const double above[] = { 9923.0, 10500.0, 11000.0, 11025.0, 11500.0, 15000.0, 30000.0 };
    for (int i = 0; i < static_cast<int> (std::size (above)); ++i)
        fresh.applyCommand (activeCommand (i, above[static_cast<size_t> (i)], 20.0, -30.0));

    auto left = testsignals::whiteNoise (0.5, static_cast<int> (rate), 61);
    auto right = testsignals::whiteNoise (0.5, static_cast<int> (rate), 62);
    const auto inLeft = left, inRight = right;
    for (int pos = 0; pos < static_cast<int> (rate); pos += 441)
    {
        float* channels[2] = { left.data() + pos, right.data() + pos };
        fresh.process (channels, 2, std::min (441, static_cast<int> (rate) - pos));
    }
    EXPECT_EQ (left, inLeft);
    EXPECT_EQ (right, inRight);
    for (int i = 0; i < static_cast<int> (std::size (above)); ++i)
    {
        EXPECT_TRUE (fresh.slots[i].active) << above[i] << " Hz";
        EXPECT_EQ (fresh.slots[i].gainDb, 0.0) << above[i] << " Hz";
    }
}

// A notch only cuts: a boost or a NaN gain in a command is applied as 0 dB.
TEST (NotchFilterBank, BoostOrNaNTargetIsAppliedAsZeroDb)
{
    const double gains[] = { 3.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 0.0 };
    for (const double gain : gains)
    {
        NotchFilterBank bank;
        bank.applyCommand (activeCommand (3, 1000.0, 30.0, gain));  // no retune: the slot is at 1000 Hz, Q 30
        EXPECT_TRUE (bank.slots[3].active);
        EXPECT_EQ (bank.slots[3].targetGainDb, 0.0) << "command gain " << gain;

        auto left = testsignals::whiteNoise (0.5, 2048, 53);
        const auto input = left;
        float* channels[1] = { left.data() };
        bank.process (channels, 1, 2048);
        EXPECT_EQ (bank.slots[3].gainDb, 0.0) << "command gain " << gain;
        EXPECT_EQ (left, input) << "command gain " << gain << ": nothing to cut, nothing to change";

        // From a cut, such a command brings the notch back up to 0 dB.
        bank.applyCommand (activeCommand (3, 1000.0, 30.0, -6.0));
        runSilence (bank, 512);
        ASSERT_EQ (bank.slots[3].gainDb, -6.0);
        bank.applyCommand (activeCommand (3, 1000.0, 30.0, gain));
        runSilence (bank, 512);
        EXPECT_EQ (bank.slots[3].gainDb, 0.0) << "command gain " << gain;
    }
}

// A retune needs a move of more than 0.5 Hz or more than 0.01 in Q. The Q pairs are ones
// whose difference is exactly 0.01 in binary as well (between 30 and 30.01 it is not).
TEST (NotchFilterBank, RetuneStartsOnlyBeyondTheThresholds)
{
    struct Case
    {
        const char* name;
        double fromHz, fromQ, toHz, toQ;
        bool retunes;
    };
    const Case cases[] = {
        { "frequency up by exactly 0.5 Hz", 1000.0, 30.0, 1000.5, 30.0, false },
        { "frequency down by exactly 0.5 Hz", 1000.0, 30.0, 999.5, 30.0, false },
        { "frequency up by just over 0.5 Hz", 1000.0, 30.0, 1000.5001, 30.0, true },
        { "frequency down by just over 0.5 Hz", 1000.0, 30.0, 999.4999, 30.0, true },
        { "Q up by exactly 0.01", 1000.0, 0.01, 1000.0, 0.02, false },
        { "Q down by exactly 0.01", 1000.0, 0.02, 1000.0, 0.01, false },
        { "Q up by just over 0.01", 1000.0, 30.0, 1000.0, 30.0101, true },
        { "Q down by just over 0.01", 1000.0, 30.0, 1000.0, 29.9899, true },
        { "both within their thresholds", 1000.0, 0.02, 1000.5, 0.01, false },
    };

    for (const auto& tc : cases)
    {
        ASSERT_EQ (! tc.retunes, std::abs (tc.toHz - tc.fromHz) <= 0.5 && std::abs (tc.toQ - tc.fromQ) <= 0.01) << tc.name;

        NotchFilterBank bank;
        bank.applyCommand (activeCommand (7, tc.fromHz, tc.fromQ, -12.0));
        runSilence (bank, 512);
        ASSERT_EQ (bank.slots[7].gainDb, -12.0) << tc.name;
        ASSERT_EQ (bank.slots[7].frequencyHz, tc.fromHz) << tc.name;
        ASSERT_EQ (bank.slots[7].q, tc.fromQ) << tc.name;

        bank.applyCommand (activeCommand (7, tc.toHz, tc.toQ, -12.0));
        runSilence (bank, NotchFilterBank::chunkSize);

        if (tc.retunes)
        {
            EXPECT_NEAR (bank.slots[7].gainDb, -11.2, 1e-9) << tc.name << ": ramps up towards the jump";
        }
        else
        {
            EXPECT_EQ (bank.slots[7].gainDb, -12.0) << tc.name;
            runSilence (bank, 512, 4);
            EXPECT_EQ (bank.slots[7].gainDb, -12.0) << tc.name << ": holds";
            EXPECT_EQ (bank.slots[7].frequencyHz, tc.fromHz) << tc.name << ": stays where it was designed";
            EXPECT_EQ (bank.slots[7].q, tc.fromQ) << tc.name;
        }
    }
}

// The ramp is per chunk of up to 16 samples, and a short chunk moves in proportion: a
// 5-sample block is one chunk with a step of 5 * rampStep.
TEST (NotchFilterBank, ShortBlocksAreOneChunkWithAProportionalStep)
{
    struct Case
    {
        double sampleRate;
        int blockSize;
        int numBlocks;
    };
    const Case cases[] = {
        { 48000.0, 5, 1 }, { 48000.0, 5, 3 }, { 48000.0, 1, 7 }, { 48000.0, 21, 1 }, { 48000.0, 33, 2 },
        { 44100.0, 5, 1 }, { 96000.0, 13, 4 },
    };

    for (const auto& tc : cases)
    {
        NotchFilterBank bank;
        bank.prepare (tc.sampleRate);
        bank.applyCommand (activeCommand (0, 1000.0, 30.0, -24.0));
        runSilence (bank, tc.blockSize, tc.numBlocks);

        const double rampStep = 24.0 / (0.01 * tc.sampleRate);
        const double expected = -rampStep * tc.blockSize * tc.numBlocks;
        EXPECT_NEAR (bank.slots[0].gainDb, expected, 1e-9)
            << tc.numBlocks << " blocks of " << tc.blockSize << " at " << tc.sampleRate << " Hz";
        expectCoefficients (bank.slots[0].biquads[0], makePeakingEq (tc.sampleRate, 1000.0, 30.0, bank.slots[0].gainDb),
                            "redesigned from the ramped gain");
    }

    // One chunk, not five steps of one sample: all five samples go through sections
    // designed at -5 * rampStep (the other slots are identities and change nothing).
    NotchFilterBank bank;
    bank.applyCommand (activeCommand (0, 1000.0, 30.0, -24.0));
    auto five = testsignals::whiteNoise (0.5, 5, 54);
    auto expected = five;
    float* channels[1] = { five.data() };
    bank.process (channels, 1, 5);
    EXPECT_EQ (bank.slots[0].gainDb, -5.0 * bank.rampStep);

    Biquad section;
    section.setCoefficients (makePeakingEq (48000.0, 1000.0, 30.0, -5.0 * bank.rampStep));
    section.process (expected.data(), 5);
    EXPECT_EQ (five, expected);
}

TEST (NotchFilterBank, CommandsForSlotsOutside0To23AreIgnored)
{
    NotchFilterBank bank;
    bank.applyCommand (activeCommand (4, 800.0, 20.0, -9.0));
    runSilence (bank, 100);
    const auto before = bank;

    for (const int slot : { -1, 24, 25, 1000, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max() })
    {
        bank.applyCommand (activeCommand (slot, 5000.0, 5.0, -30.0));
        bank.applyCommand (releaseCommand (slot));
    }

    for (int i = 0; i < numNotchSlots; ++i)
        EXPECT_TRUE (sameSlot (bank.slots[i], before.slots[i])) << "slot " << i;
}

// A NaN that reaches the bank poisons every filter state it passes through; the rest of
// that block is silenced, every state is cleared, and the next block is clean.
TEST (NotchFilterBank, NaNSilencesTheRestOfItsBlockAndTheNextBlockIsClean)
{
    const float badValues[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() };
    for (const float bad : badValues)
    {
        NotchFilterBank bank;
        bank.applyCommand (activeCommand (0, 1000.0, 30.0, -18.0));
        bank.applyCommand (activeCommand (10, 3000.0, 10.0, -6.0));
        bank.applyCommand (activeCommand (23, 200.0, 5.0, -3.0));
        runSilence (bank, 100);  // part way down the ramps

        const int n = 512, badIndex = 37;
        const auto cleanLeft = testsignals::sine (1000.0, 0.5, 3 * n, 48000.0);
        const auto cleanRight = testsignals::sine (700.0, 0.5, 3 * n, 48000.0);

        // What the bank would do without the bad sample, for comparison.
        auto reference = bank;
        std::vector<float> refLeft (cleanLeft.begin(), cleanLeft.begin() + n), refRight (cleanRight.begin(), cleanRight.begin() + n);
        float* refChannels[2] = { refLeft.data(), refRight.data() };
        reference.process (refChannels, 2, n);

        std::vector<float> left (cleanLeft.begin(), cleanLeft.begin() + n), right (cleanRight.begin(), cleanRight.begin() + n);
        left[badIndex] = bad;
        float* channels[2] = { left.data(), right.data() };
        bank.process (channels, 2, n);

        for (int i = 0; i < badIndex; ++i)
            ASSERT_EQ (left[static_cast<size_t> (i)], refLeft[static_cast<size_t> (i)]) << "sample " << i;
        for (int i = badIndex; i < n; ++i)
            ASSERT_EQ (left[static_cast<size_t> (i)], 0.0f) << "sample " << i << " after the bad one, bad value " << bad;
        EXPECT_EQ (right, refRight) << "the other channel's own sections never saw the bad sample";

        for (int s = 0; s < numNotchSlots; ++s)
            for (const auto& b : bank.slots[s].biquads)
            {
                ASSERT_EQ (b.s1, 0.0) << "slot " << s;
                ASSERT_EQ (b.s2, 0.0) << "slot " << s;
            }

        // The ramps went on regardless; the next blocks are those of the same bank with
        // its states cleared.
        for (int s = 0; s < numNotchSlots; ++s)
        {
            EXPECT_EQ (bank.slots[s].gainDb, reference.slots[s].gainDb) << "slot " << s;
            for (auto& b : reference.slots[s].biquads)
                b.resetState();
        }

        std::vector<float> nextLeft (cleanLeft.begin() + n, cleanLeft.end()), nextRight (cleanRight.begin() + n, cleanRight.end());
        auto expectLeft = nextLeft, expectRight = nextRight;
        float* next[2] = { nextLeft.data(), nextRight.data() };
        float* expect[2] = { expectLeft.data(), expectRight.data() };
        bank.process (next, 2, 2 * n);
        reference.process (expect, 2, 2 * n);

        EXPECT_EQ (nextLeft, expectLeft) << "bad value " << bad;
        EXPECT_EQ (nextRight, expectRight) << "bad value " << bad;
        EXPECT_GT (testsignals::rmsDb (nextLeft), -40.0) << "the sine is audible again";
    }
}

// Only the first two channels are filtered (and guarded); a third passes untouched.
TEST (NotchFilterBank, FiltersOnlyTheFirstTwoChannels)
{
    NotchFilterBank bank;
    bank.applyCommand (activeCommand (2, 1000.0, 20.0, -18.0));

    const int n = 48000;
    auto a = testsignals::sine (1000.0, 0.5, n, 48000.0);
    auto b = a;
    auto c = a;
    c[100] = std::numeric_limits<float>::quiet_NaN();
    const auto inC = c;

    for (int pos = 0; pos < n; pos += 480)
    {
        float* channels[3] = { a.data() + pos, b.data() + pos, c.data() + pos };
        bank.process (channels, 3, 480);
    }

    for (int i = 0; i < n; ++i)
        ASSERT_EQ (std::memcmp (&c[static_cast<size_t> (i)], &inC[static_cast<size_t> (i)], sizeof (float)), 0) << i;
    EXPECT_NEAR (testsignals::rmsDb (a.data() + n / 2, n / 2), testsignals::rmsDb (inC.data() + n / 2, n / 2) - 18.0, 0.1);
    EXPECT_EQ (a, b) << "both filtered channels carry the same notch";
    EXPECT_NE (bank.slots[2].biquads[0].s1, 0.0) << "a NaN in the third channel must not clear the states";
}

// Measured through the bank: once the ramp is done, a sine at a -18 dB, Q 20 notch comes
// out 18 dB lower and one an octave away changes by less than 0.5 dB. Two notches sit in
// different slots to show the slots act in series.
TEST (NotchFilterBank, MeasuredNotchDepthAndOctaveNeighbours)
{
    struct Case
    {
        double sampleRate, frequencyHz, probeHz, expectedDb, toleranceDb;
    };
    const Case cases[] = {
        { 48000.0, 1000.0, 1000.0, -18.0, 0.1 },
        { 48000.0, 1000.0, 2000.0, 0.0, 0.5 },
        { 48000.0, 1000.0, 500.0, 0.0, 0.5 },
        { 48000.0, 150.0, 150.0, -18.0, 0.1 },
        { 48000.0, 150.0, 300.0, 0.0, 0.5 },
        { 48000.0, 8000.0, 8000.0, -18.0, 0.1 },
        { 48000.0, 8000.0, 4000.0, 0.0, 0.5 },
        { 44100.0, 3000.0, 3000.0, -18.0, 0.1 },
        { 44100.0, 3000.0, 6000.0, 0.0, 0.5 },
        { 44100.0, 3000.0, 1500.0, 0.0, 0.5 },
    };

    for (const auto& tc : cases)
    {
        NotchFilterBank bank;
        bank.prepare (tc.sampleRate);
        bank.applyCommand (activeCommand (11, tc.frequencyHz, 20.0, -18.0));
        // A second notch far away (four octaves) in another slot: the series connection.
        const double otherHz = tc.frequencyHz >= 1000.0 ? tc.frequencyHz / 16.0 : tc.frequencyHz * 16.0;
        bank.applyCommand (activeCommand (17, otherHz, 20.0, -12.0));

        const int second = static_cast<int> (tc.sampleRate);
        auto left = testsignals::sine (tc.probeHz, 0.5, 2 * second, tc.sampleRate);
        auto right = testsignals::sine (tc.probeHz, 0.25, 2 * second, tc.sampleRate, 0.7);
        const double inDb[2] = { testsignals::rmsDb (left.data() + second, second), testsignals::rmsDb (right.data() + second, second) };

        for (int pos = 0; pos < 2 * second; pos += 512)
        {
            float* channels[2] = { left.data() + pos, right.data() + pos };
            bank.process (channels, 2, std::min (512, 2 * second - pos));
        }
        ASSERT_EQ (bank.slots[11].gainDb, -18.0);

        const double measured[2] = { testsignals::rmsDb (left.data() + second, second) - inDb[0],
                                     testsignals::rmsDb (right.data() + second, second) - inDb[1] };
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR (measured[c], tc.expectedDb, tc.toleranceDb)
                << "notch at " << tc.frequencyHz << " Hz, -18 dB, Q 20, probe " << tc.probeHz << " Hz at " << tc.sampleRate
                << " Hz, channel " << c << ": measured " << measured[c];
    }
}

namespace
{
// The bank's rules written out in their plainest order: chunk by chunk, slot by slot,
// channel by channel, each section over the chunk in place. The bank may order its
// work differently for speed; its output and its slots must not differ by a single bit.
class PlainNotchBank
{
public:
    explicit PlainNotchBank (double rate) : sampleRate (rate), rampStep (24.0 / (0.01 * rate)) {}

    void apply (const NotchCommand& c)
    {
        if (c.slot < 0 || c.slot >= numNotchSlots)
            return;
        auto& s = slots[c.slot];
        s.active = c.active;
        if (c.active)
        {
            s.targetFrequencyHz = c.frequencyHz;
            s.targetQ = c.q;
            s.targetGainDb = c.gainDb < 0.0 ? c.gainDb : 0.0;  // NaN fails the test: 0 dB
        }
        else
        {
            s.targetGainDb = 0.0;
        }
    }

    void process (float* const* channels, int numChannels, int numSamples)
    {
        const int n = std::min (numChannels, 2);
        for (int start = 0; start < numSamples; start += 16)
        {
            const int length = std::min (16, numSamples - start);
            for (auto& s : slots)
            {
                const bool retune = std::abs (s.targetFrequencyHz - s.frequencyHz) > 0.5 || std::abs (s.targetQ - s.q) > 0.01;
                const bool carried = s.targetFrequencyHz > 0.0 && s.targetFrequencyHz <= 0.45 * sampleRate;
                const double goal = retune ? 0.0 : (s.active && carried ? s.targetGainDb : 0.0);
                const double step = rampStep * length;
                const double before = s.gainDb;
                s.gainDb += std::clamp (goal - s.gainDb, -step, step);
                bool redesign = s.gainDb != before;
                if (retune && s.gainDb > -0.01)
                {
                    s.frequencyHz = s.targetFrequencyHz;
                    s.q = s.targetQ;
                    s.gainDb = 0.0;
                    redesign = true;
                }
                if (redesign)
                    for (auto& b : s.biquads)
                        b.setCoefficients (makePeakingEq (sampleRate, s.frequencyHz, s.q, s.gainDb));
                for (int c = 0; c < n; ++c)
                    s.biquads[c].process (channels[c] + start, length);
            }
        }

        bool bad = false;
        for (int c = 0; c < n; ++c)
            for (int i = 0; i < numSamples; ++i)
                if (! std::isfinite (channels[c][i]))
                {
                    channels[c][i] = 0.0f;
                    bad = true;
                }
        if (bad)
            for (auto& s : slots)
                for (auto& b : s.biquads)
                    b.resetState();
    }

    double sampleRate, rampStep;
    NotchFilterSlot slots[numNotchSlots];
};
} // namespace

// Random commands (moves big and small, releases, boosts, NaN gains, bad slots), ragged
// blocks, one to three channels and the odd non-finite sample, for many seconds: the
// bank must match the plain rules bit for bit, output and slots. At 22.05 kHz and, near
// 20 kHz, at 44.1 kHz, some notches lie above the band the rate carries.
TEST (NotchFilterBank, MatchesThePlainRulesBitForBitUnderRandomUse)
{
    for (const double rate : { 48000.0, 44100.0, 22050.0 })
    {
        std::mt19937 rng (rate == 48000.0 ? 777u : rate == 44100.0 ? 778u : 779u);
        std::uniform_int_distribution<int> blockSize (1, 700), slotPick (-2, 25), commandsPerBlock (0, 4), pick (0, 99);
        std::uniform_real_distribution<double> unit (0.0, 1.0);

        NotchFilterBank bank;
        bank.prepare (rate);
        PlainNotchBank plain (rate);

        auto noise = testsignals::pinkNoise (0.2, 20 * 48000, 55);
        size_t pos = 0;

        for (int block = 0; block < 1500; ++block)
        {
            for (int k = commandsPerBlock (rng); k > 0; --k)
            {
                NotchCommand c;
                c.slot = slotPick (rng);
                c.active = pick (rng) < 80;
                const auto current = c.slot >= 0 && c.slot < numNotchSlots ? plain.slots[c.slot] : NotchFilterSlot {};
                const int kind = pick (rng);
                c.frequencyHz = kind < 20 ? current.targetFrequencyHz + (unit (rng) - 0.5) * 1.2   // around the 0.5 Hz threshold
                                          : 40.0 * std::pow (2.0, unit (rng) * 9.0);
                c.q = kind < 10 ? current.targetQ + (unit (rng) - 0.5) * 0.024 : 1.0 + unit (rng) * 60.0;
                c.gainDb = pick (rng) < 5 ? std::numeric_limits<double>::quiet_NaN() : -32.0 + 36.0 * unit (rng);
                bank.applyCommand (c);
                plain.apply (c);
            }

            const int n = blockSize (rng);
            const int numChannels = 1 + pick (rng) % 3;
            if (pos + static_cast<size_t> (n) * 3 > noise.size())
                pos = 0;

            std::vector<std::vector<float>> a (static_cast<size_t> (numChannels));
            for (int c = 0; c < numChannels; ++c)
                a[static_cast<size_t> (c)].assign (noise.begin() + static_cast<long> (pos + static_cast<size_t> (c * n)),
                                                   noise.begin() + static_cast<long> (pos + static_cast<size_t> ((c + 1) * n)));
            pos += static_cast<size_t> (n) * 3;
            if (pick (rng) < 2)
                a[0][static_cast<size_t> (n / 2)] = std::numeric_limits<float>::quiet_NaN();
            auto b = a;

            std::vector<float*> pa, pb;
            for (int c = 0; c < numChannels; ++c)
            {
                pa.push_back (a[static_cast<size_t> (c)].data());
                pb.push_back (b[static_cast<size_t> (c)].data());
            }
            bank.process (pa.data(), numChannels, n);
            plain.process (pb.data(), numChannels, n);

            for (int c = 0; c < numChannels; ++c)
                ASSERT_EQ (std::memcmp (a[static_cast<size_t> (c)].data(), b[static_cast<size_t> (c)].data(), sizeof (float) * static_cast<size_t> (n)), 0)
                    << "block " << block << " at " << rate << " Hz, channel " << c << " of " << numChannels << ", " << n << " samples";
            for (int s = 0; s < numNotchSlots; ++s)
                ASSERT_TRUE (sameSlot (bank.slots[s], plain.slots[s])) << "slot " << s << " after block " << block << " at " << rate;
        }
    }
}
