/*
 * These tests cover a stereo peak limiter. prepare(rate, dB) sets a linear ceiling and a
 * per-sample release coefficient and clears the envelope, and process() scales the given channel
 * pointers in place. The helpers below run it over whole vectors in fixed-size chunks, and one
 * test cuts ragged blocks itself. The tests check that no output sample passes the ceiling under
 * random bursts, that recovery after a click follows the exponential release, and that a third
 * channel is left untouched while the second shares the first one's gain.
 */
#include "engine/SafetyLimiter.h"
#include "tests/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
// -1 dBFS as a linear amplitude, 10^(-1/20), roughly 0.891.
const double minus1DbFs = std::pow (10.0, -1.0 / 20.0);

// Each call returns a freshly prepared limiter at -1 dBFS, so every test starts from a zero
// envelope.
SafetyLimiter preparedLimiter (double rate = sampleRate)
{
    SafetyLimiter limiter;
    limiter.prepare (rate, -1.0);
    return limiter;
}

// This walks left in chunks of blockSize, with a shorter final chunk: 250 samples at 100 give 100,
// 100 and 50. right must be at least as long as left.
void runStereo (SafetyLimiter& limiter, std::vector<float>& left, std::vector<float>& right, int blockSize)
{
    const int total = static_cast<int> (left.size());
    for (int pos = 0; pos < total; pos += blockSize)
    {
        float* channels[2] = { left.data() + pos, right.data() + pos };
        limiter.process (channels, 2, std::min (blockSize, total - pos));
    }
}
} // namespace

TEST (SafetyLimiter, PrepareSetsTheCeilingAndTheReleaseAndClearsTheEnvelope)
{
    SafetyLimiter limiter;
    // Before prepare, the default threshold is exactly the literal 0.8913 (an exact double
    // comparison) and the envelope is zero.
    EXPECT_EQ (limiter.threshold, 0.8913);
    EXPECT_EQ (limiter.envelope, 0.0);

    limiter.prepare (44100.0, -1.0);
    EXPECT_DOUBLE_EQ (limiter.threshold, minus1DbFs);
    // The release is a 50 ms one-pole decay per sample. At 44100 Hz the exponent is -1/2205.
    EXPECT_DOUBLE_EQ (limiter.releaseCoef, std::exp (-1.0 / (0.05 * 44100.0)));

    std::vector<float> loud (100, 4.0f), loud2 (100, -4.0f);
    runStereo (limiter, loud, loud2, 100);
    // A ±4.0 input pushes the envelope well above 1, so the second prepare has something to clear.
    ASSERT_GT (limiter.envelope, 1.0);
    limiter.prepare (44100.0, -1.0);
    EXPECT_EQ (limiter.envelope, 0.0);
}

// Loud, wild stereo input in ragged blocks: nothing above the -1 dBFS ceiling gets out.
TEST (SafetyLimiter, NoSampleEverExceedsTheCeiling)
{
    // A fixed seed makes the burst pattern and the block sizes the same on every run.
    std::mt19937 rng (2024);
    // Bursts reach +30 dB, about 31.6 times the unit-amplitude noise. Each channel draws its own
    // gain, so the two channels are unbalanced.
    std::uniform_real_distribution<double> level (-20.0, 30.0);  // dBFS of each burst
    std::uniform_int_distribution<int> burstLength (1, 3000);
    std::uniform_int_distribution<int> blockSize (1, 700);

    const int n = 10 * 48000;
    std::vector<float> left, right;
    auto noiseL = testsignals::whiteNoise (1.0, n, 31);
    auto noiseR = testsignals::whiteNoise (1.0, n, 32);
    // The signal is built burst by burst until n samples exist. The inner loop stops mid-burst
    // once the length is reached.
    while (static_cast<int> (left.size()) < n)
    {
        const double gain = std::pow (10.0, level (rng) / 20.0);
        const double gainR = std::pow (10.0, level (rng) / 20.0);
        for (int k = burstLength (rng); k > 0 && static_cast<int> (left.size()) < n; --k)
        {
            left.push_back (static_cast<float> (noiseL[left.size()] * gain));
            right.push_back (static_cast<float> (noiseR[right.size()] * gainR));
        }
    }

    auto limiter = preparedLimiter();
    int pos = 0;
    while (pos < n)
    {
        // Random lengths from 1 to 700 put block boundaries at arbitrary points inside the bursts.
        const int len = std::min (blockSize (rng), n - pos);
        float* channels[2] = { left.data() + pos, right.data() + pos };
        limiter.process (channels, 2, len);
        pos += len;
    }

    float worst = 0.0f;
    for (int i = 0; i < n; ++i)
        worst = std::max ({ worst, std::abs (left[static_cast<size_t> (i)]), std::abs (right[static_cast<size_t> (i)]) });

    EXPECT_LE (worst, 0.8913f);
    // This is the same bound in double, with a relative tolerance of 1e-6 for the float rounding
    // of the ceiling.
    EXPECT_LE (static_cast<double> (worst), minus1DbFs * (1.0 + 1e-6));
    // This guards against a pass in which the limiter was never driven to its ceiling.
    EXPECT_GT (worst, 0.89f) << "the input should have driven the limiter to its ceiling";
}

// A full-scale click after silence comes out at exactly the ceiling; afterwards the
// envelope falls by exp(-1 / (0.05 fs)) per sample, and the signal is scaled by
// ceiling / envelope until the envelope is back below the ceiling.
TEST (SafetyLimiter, ReleasesFromAClickAlongItsExponential)
{
    // Two rates check that the release time scales with the sample rate.
    for (const double rate : { 48000.0, 44100.0 })
    {
        const int silence = 1000;
        const int after = 2000;
        const float steady = 0.5f;

        // The click is in the left channel only. The right channel stays silent at that sample,
        // and afterwards it mirrors the left so that the gains can be compared.
        std::vector<float> left (silence, 0.0f), right (silence, 0.0f);
        left.push_back (1.0f);
        right.push_back (0.0f);
        for (int i = 0; i < after; ++i)
        {
            left.push_back (steady);
            right.push_back (-steady);
        }
        // This copy of the input lets the tail be checked against the input bit for bit.
        const auto inLeft = left;

        auto limiter = preparedLimiter (rate);
        runStereo (limiter, left, right, 256);

        for (int i = 0; i < silence; ++i)
            ASSERT_EQ (left[static_cast<size_t> (i)], 0.0f);

        // A 1.0 peak is scaled down to exactly the ceiling, rounded to float.
        EXPECT_EQ (left[silence], static_cast<float> (minus1DbFs)) << "the click at " << rate;
        EXPECT_EQ (right[silence], 0.0f);

        const double perSample = std::exp (-1.0 / (0.05 * rate));
        int limitedSamples = 0;
        // Worked count at 48000 Hz: ln(1/ceiling)·0.05·48000 ≈ 276.3. perSample^k stays above the
        // ceiling for k = 1…276, which is ceil(276.3) - 1. At 44100 Hz the same formula gives 253.
        for (int k = 1; k <= after; ++k)
        {
            const auto i = static_cast<size_t> (silence + k);
            // The model envelope decays from the click's 1.0 but is held at the steady 0.5 input
            // peak, which it never reaches before crossing the ceiling.
            const double envelope = std::max (std::pow (perSample, k), static_cast<double> (steady));
            // While the envelope is above the ceiling, the gain is ceiling/envelope. After the
            // crossing, the gain is 1.
            const double expected = envelope > minus1DbFs ? steady * minus1DbFs / envelope : steady;
            if (envelope > minus1DbFs)
                ++limitedSamples;

            ASSERT_NEAR (left[i], expected, 1e-6 * expected) << "sample " << k << " after the click at " << rate;
            // The right input is -steady, so one shared gain gives an exact negation. Per-channel
            // gains would break this.
            ASSERT_EQ (right[i], -left[i]) << "both channels share one gain, sample " << k;
        }

        // The release crosses the ceiling after ln(1 / ceiling) * 50 ms.
        EXPECT_EQ (limitedSamples, static_cast<int> (std::ceil (std::log (1.0 / minus1DbFs) * 0.05 * rate)) - 1) << rate;
        // From there the signal passes bit for bit.
        EXPECT_EQ (left.back(), inLeft.back());
    }
}

TEST (SafetyLimiter, LeavesTheThirdChannelAlone)
{
    auto limiter = preparedLimiter();
    const int n = 4800;
    auto a = testsignals::whiteNoise (3.0, n, 41);
    auto b = testsignals::whiteNoise (0.1, n, 42);
    // Channel c is the loudest, with amplitude 5.0, yet the test expects it to come out unchanged.
    auto c = testsignals::whiteNoise (5.0, n, 43);
    const auto inB = b, inC = c;

    float* channels[3] = { a.data(), b.data(), c.data() };
    limiter.process (channels, 3, n);

    EXPECT_EQ (c, inC);
    // b, at 0.1, would never reach the ceiling on its own, so any change proves that the gain is
    // shared with a.
    EXPECT_NE (b, inB) << "the quiet second channel is scaled with the loud first one";
    for (int i = 0; i < n; ++i)
        ASSERT_LE (std::abs (a[static_cast<size_t> (i)]), 0.8913f) << i;
}
