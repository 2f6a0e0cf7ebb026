#include "engine/NoiseExpander.h"
#include "tests/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockLength = 2400;  // one level block: 50 ms at 48 kHz

// A signal of constant power: every sample has magnitude `amplitude`, so the smoothed
// power and the block levels settle exactly on amplitude^2 and the floor is known.
std::vector<float> steadyPower (double amplitude, int numSamples)
{
    std::vector<float> x (static_cast<size_t> (numSamples));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float> ((i % 2 == 0) ? amplitude : -amplitude);
    return x;
}

double dbToAmplitude (double db) { return std::pow (10.0, db / 20.0); }

struct Run
{
    std::vector<float> left, right;
};

// Feeds the expander stereo blocks of 512 (the last one shorter) and returns the output.
Run run (NoiseExpander& expander, std::vector<float> left, std::vector<float> right, int blockSize = 512)
{
    const int total = static_cast<int> (left.size());
    for (int pos = 0; pos < total; pos += blockSize)
    {
        float* channels[2] = { left.data() + pos, right.data() + pos };
        expander.process (channels, 2, std::min (blockSize, total - pos));
    }
    return { std::move (left), std::move (right) };
}

Run runMono (NoiseExpander& expander, const std::vector<float>& x, int blockSize = 512)
{
    return run (expander, x, x, blockSize);
}

NoiseExpander preparedWithRange (double rangeDb)
{
    NoiseExpander expander;
    expander.prepare (sampleRate);
    expander.rangeDb = rangeDb;
    return expander;
}
} // namespace

TEST (NoiseExpander, OffLeavesTheSignalBitExactAndReportsZeroGain)
{
    for (const double rangeDb : { 0.0, 3.0 })
    {
        auto expander = preparedWithRange (rangeDb);
        expander.gainDb = -4.0;  // whatever it was before, off reads 0 dB

        const auto left = testsignals::whiteNoise (0.001, 3 * 48000, 7);
        const auto right = testsignals::pinkNoise (0.01, 3 * 48000, 8);
        const auto out = run (expander, left, right);

        EXPECT_EQ (out.left, left) << "range " << rangeDb;
        EXPECT_EQ (out.right, right) << "range " << rangeDb;
        EXPECT_EQ (expander.gainDb, 0.0) << "range " << rangeDb;
        EXPECT_EQ (expander.historyFilled, 0) << "range " << rangeDb << ": no level block while off";
        EXPECT_EQ (expander.blockCount, 0) << "range " << rangeDb;
        EXPECT_EQ (expander.smoothedPower, 0.0) << "range " << rangeDb;
    }
}

// Switching the expander off and on again must not forget the floor it had learnt.
TEST (NoiseExpander, HistoryHoldsStillWhileOffAndIsUsedWhenSwitchedBackOn)
{
    auto expander = preparedWithRange (-15.0);
    const double floorAmplitude = dbToAmplitude (-60.0);
    runMono (expander, steadyPower (floorAmplitude, 25000));  // 10 blocks and part of one

    const auto before = expander;
    ASSERT_EQ (before.historyFilled, 10);
    ASSERT_NEAR (before.floorDb, -60.0, 1e-6);

    expander.rangeDb = 0.0;
    const auto loud = testsignals::whiteNoise (0.5, 3 * 48000, 9);
    runMono (expander, loud);

    EXPECT_EQ (expander.historyFilled, before.historyFilled);
    EXPECT_EQ (expander.historyWrite, before.historyWrite);
    EXPECT_EQ (expander.blockCount, before.blockCount);
    EXPECT_EQ (expander.blockSum, before.blockSum);
    EXPECT_EQ (expander.smoothedPower, before.smoothedPower);
    EXPECT_EQ (expander.floorDb, before.floorDb);
    for (int i = 0; i < NoiseExpander::historySize; ++i)
        EXPECT_EQ (expander.historyDb[i], before.historyDb[i]) << "history entry " << i;

    // Back on at the old floor level, for less than the rest of the held level block:
    // with the old floor the target is 6 dB of attenuation from the first sample, so the
    // gain follows the 150 ms release from 0 dB towards -6 dB. A cleared history would
    // not attenuate yet, one advanced by the loud noise would head for the 15 dB range.
    expander.rangeDb = -15.0;
    const int k = 1200;
    ASSERT_LT (k, before.blockLength - before.blockCount);
    runMono (expander, steadyPower (floorAmplitude, k));
    EXPECT_NEAR (expander.gainDb, -6.0 * (1.0 - std::pow (expander.releaseCoef, k)), 1e-6);
}

TEST (NoiseExpander, AttenuatesNothingBeforeItsFirstLevelBlock)
{
    auto expander = preparedWithRange (-15.0);
    // Quiet enough to be expanded at once if there were a floor to compare with.
    const auto quiet = testsignals::whiteNoise (1e-4, blockLength - 1, 10);
    const auto out = runMono (expander, quiet, 100);

    EXPECT_EQ (out.left, quiet);
    EXPECT_EQ (out.right, quiet);
    EXPECT_EQ (expander.gainDb, 0.0);
    EXPECT_EQ (expander.historyFilled, 0);

    // Once 50 ms have passed, the same signal is at its floor and gets expanded.
    runMono (expander, testsignals::whiteNoise (1e-4, 48000, 11));
    EXPECT_LT (expander.gainDb, -3.0);
}

// Below floor + 6 dB the output falls 2 dB per dB of input (1:2), never by more than the
// range; 6 dB or more above the floor nothing happens. Each case learns a floor from 1 s
// of a steady signal, then plays a steady signal at `aboveFloorDb` for 1 s (well inside
// the 2 s the floor is remembered for).
TEST (NoiseExpander, SettlesAtTheExpansionLawAboveTheFloor)
{
    struct Case
    {
        double rangeDb, aboveFloorDb, expectedGainDb;
    };
    const Case cases[] = {
        { -15.0, 0.0, -6.0 },
        { -6.0, 0.0, -6.0 },
        { -3.0, 0.0, -3.0 },   // a range shallower than 6 dB is the limit
        { -1.0, 0.0, -1.0 },
        { -15.0, 2.0, -4.0 },
        { -15.0, 3.0, -3.0 },
        { -15.0, 5.5, -0.5 },
        { -15.0, 6.0, 0.0 },
        { -15.0, 10.0, 0.0 },
        { -15.0, 40.0, 0.0 },
        { -2.0, 3.0, -2.0 },
    };

    for (const auto& tc : cases)
    {
        auto expander = preparedWithRange (tc.rangeDb);
        const double floorAmplitude = dbToAmplitude (-50.0);
        runMono (expander, steadyPower (floorAmplitude, 48000));

        const auto signal = steadyPower (floorAmplitude * dbToAmplitude (tc.aboveFloorDb), 48000);
        const auto out = runMono (expander, signal);

        EXPECT_NEAR (expander.floorDb, -50.0, 1e-6) << "range " << tc.rangeDb << ", " << tc.aboveFloorDb << " dB above the floor";
        EXPECT_NEAR (expander.gainDb, tc.expectedGainDb, 0.001)
            << "range " << tc.rangeDb << ", " << tc.aboveFloorDb << " dB above the floor: gain " << expander.gainDb;

        // The gain is what the output really got over the last 100 ms.
        const int tail = 4800;
        const int start = static_cast<int> (signal.size()) - tail;
        const double measured = testsignals::rmsDb (out.left.data() + start, tail) - testsignals::rmsDb (signal.data() + start, tail);
        EXPECT_NEAR (measured, tc.expectedGainDb, 0.001)
            << "range " << tc.rangeDb << ", " << tc.aboveFloorDb << " dB above the floor: measured " << measured;
    }
}

// Real noise fluctuates: its smoothed level wanders around its mean and the floor is the
// quietest of 40 blocks, so it settles near, not exactly at, 6 dB of attenuation.
TEST (NoiseExpander, SteadyWhiteNoiseAtTheFloorIsAttenuatedAbout6Db)
{
    for (const double rangeDb : { -15.0, -3.0 })
    {
        auto expander = preparedWithRange (rangeDb);
        const auto noise = testsignals::whiteNoise (0.01, 4 * 48000, 12);
        const auto out = runMono (expander, noise);

        const int last = 48000;
        const int start = static_cast<int> (noise.size()) - last;
        const double measured = testsignals::rmsDb (out.left.data() + start, last) - testsignals::rmsDb (noise.data() + start, last);
        const double expected = std::max (-6.0, rangeDb);
        EXPECT_NEAR (measured, expected, 0.5) << "white noise at the floor, range " << rangeDb << ": measured " << measured;
    }
}

TEST (NoiseExpander, DigitalSilenceGivesAFloorOfMinus200Db)
{
    for (const double rangeDb : { -15.0, -3.0 })
    {
        auto expander = preparedWithRange (rangeDb);
        const std::vector<float> silence (2 * 48000, 0.0f);
        const auto out = runMono (expander, silence);

        EXPECT_EQ (out.left, silence);
        EXPECT_EQ (expander.historyFilled, 40);
        for (int i = 0; i < NoiseExpander::historySize; ++i)
            EXPECT_DOUBLE_EQ (expander.historyDb[i], -200.0) << "block " << i;
        EXPECT_DOUBLE_EQ (expander.floorDb, -200.0);
        EXPECT_NEAR (expander.gainDb, std::max (-6.0, rangeDb), 1e-4) << "range " << rangeDb;
    }
}

// One gain serves both channels and follows the louder one; a third channel is left alone.
TEST (NoiseExpander, OneGainForTheFirstTwoChannelsAndNoneForTheThird)
{
    auto expander = preparedWithRange (-15.0);
    const int n = 3 * 48000;
    auto left = testsignals::whiteNoise (0.01, n, 13);
    auto right = testsignals::whiteNoise (0.001, n, 14);  // 20 dB quieter
    auto third = testsignals::whiteNoise (0.01, n, 15);
    const auto inLeft = left, inRight = right, inThird = third;

    for (int pos = 0; pos < n; pos += 480)
    {
        float* channels[3] = { left.data() + pos, right.data() + pos, third.data() + pos };
        expander.process (channels, 3, std::min (480, n - pos));
    }

    EXPECT_EQ (third, inThird);

    // The louder left channel is at its floor, so both get about 6 dB, the same on each.
    const int start = n - 48000;
    const double leftDb = testsignals::rmsDb (left.data() + start, 48000) - testsignals::rmsDb (inLeft.data() + start, 48000);
    const double rightDb = testsignals::rmsDb (right.data() + start, 48000) - testsignals::rmsDb (inRight.data() + start, 48000);
    EXPECT_NEAR (leftDb, -6.0, 0.5);
    EXPECT_NEAR (rightDb, leftDb, 0.01) << "left " << leftDb << " dB, right " << rightDb << " dB";
}

TEST (NoiseExpander, PrepareSetsTheTimeConstantsAndClearsTheStateButNotTheRange)
{
    NoiseExpander expander;
    EXPECT_EQ (expander.blockLength, 2400);

    expander.rangeDb = -9.0;
    expander.prepare (44100.0);
    runMono (expander, testsignals::whiteNoise (0.1, 10000, 16));
    expander.prepare (44100.0);

    EXPECT_EQ (expander.rangeDb, -9.0);
    EXPECT_DOUBLE_EQ (expander.attackCoef, std::exp (-1.0 / (0.005 * 44100.0)));
    EXPECT_DOUBLE_EQ (expander.releaseCoef, std::exp (-1.0 / (0.15 * 44100.0)));
    EXPECT_DOUBLE_EQ (expander.detectorCoef, std::exp (-1.0 / (0.02 * 44100.0)));
    EXPECT_EQ (expander.blockLength, 2205);
    EXPECT_EQ (expander.historyFilled, 0);
    EXPECT_EQ (expander.historyWrite, 0);
    EXPECT_EQ (expander.blockCount, 0);
    EXPECT_EQ (expander.smoothedPower, 0.0);
    EXPECT_EQ (expander.gainDb, 0.0);
    EXPECT_EQ (expander.floorDb, 0.0);
}
