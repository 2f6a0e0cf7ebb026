#include "engine/BiquadCoefficients.h"
#include "engine/HighPassFilter.h"
#include "tests/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace
{
// The 80 Hz, Q 0.7071 second-order high-pass's analogue prototype mapped through the
// bilinear transform: |H|^2 = W^4 / ((1 - W^2)^2 + W^2 / Q^2).
double expectedHighPassDb (double sampleRate, double frequencyHz)
{
    const double w = std::tan (std::numbers::pi * frequencyHz / sampleRate) / std::tan (std::numbers::pi * 80.0 / sampleRate);
    const double re = 1.0 - w * w;
    return 10.0 * std::log10 (std::pow (w, 4.0) / (re * re + w * w / (0.7071 * 0.7071)));
}

void processInBlocks (HighPassFilter& filter, std::vector<std::vector<float>>& channels, int blockSize)
{
    const int total = static_cast<int> (channels[0].size());
    std::vector<float*> pointers (channels.size());
    for (int pos = 0; pos < total; pos += blockSize)
    {
        for (size_t c = 0; c < channels.size(); ++c)
            pointers[c] = channels[c].data() + pos;
        filter.process (pointers.data(), static_cast<int> (channels.size()), std::min (blockSize, total - pos));
    }
}

bool allFinite (const std::vector<float>& x, size_t from = 0)
{
    for (size_t i = from; i < x.size(); ++i)
        if (! std::isfinite (x[i]))
            return false;
    return true;
}
} // namespace

TEST (HighPassFilter, PassesSamplesUntouchedBeforeItsFirstPrepare)
{
    HighPassFilter filter;
    std::vector<std::vector<float>> channels { testsignals::whiteNoise (1.0, 2000, 3), testsignals::whiteNoise (1.0, 2000, 4) };
    const auto original = channels;
    processInBlocks (filter, channels, 256);
    EXPECT_EQ (channels, original);
}

TEST (HighPassFilter, MeasuredResponseIsThe80HzSecondOrderHighPass)
{
    struct Case
    {
        double sampleRate, frequencyHz;
    };
    const Case cases[] = {
        { 48000.0, 20.0 }, { 48000.0, 40.0 }, { 48000.0, 80.0 }, { 48000.0, 160.0 }, { 48000.0, 1000.0 },
        { 44100.0, 80.0 }, { 44100.0, 10000.0 }, { 96000.0, 80.0 },
    };

    for (const auto& tc : cases)
    {
        HighPassFilter filter;
        filter.prepare (tc.sampleRate);

        const int n = static_cast<int> (tc.sampleRate);  // 1 s to settle, 1 s measured
        std::vector<std::vector<float>> channels { testsignals::sine (tc.frequencyHz, 0.5, 2 * n, tc.sampleRate),
                                                   testsignals::sine (tc.frequencyHz, 0.25, 2 * n, tc.sampleRate, 1.0) };
        const double inputDb[2] = { testsignals::rmsDb (channels[0].data() + n, n), testsignals::rmsDb (channels[1].data() + n, n) };
        processInBlocks (filter, channels, 512);

        for (int c = 0; c < 2; ++c)
        {
            const double measured = testsignals::rmsDb (channels[static_cast<size_t> (c)].data() + n, n) - inputDb[c];
            EXPECT_NEAR (measured, expectedHighPassDb (tc.sampleRate, tc.frequencyHz), 0.01)
                << "channel " << c << ", " << tc.frequencyHz << " Hz at " << tc.sampleRate << " Hz";
        }

        if (tc.sampleRate == 48000.0 && tc.frequencyHz == 80.0)
        {
            EXPECT_NEAR (testsignals::rmsDb (channels[0].data() + n, n) - inputDb[0], -3.0, 0.05) << "80 Hz at 48 kHz";
        }
    }
}

TEST (HighPassFilter, FiltersOnlyTheFirstTwoChannelsEachWithItsOwnState)
{
    const int n = 4800;
    std::vector<std::vector<float>> three { testsignals::whiteNoise (0.5, n, 21), testsignals::whiteNoise (0.5, n, 22),
                                            testsignals::whiteNoise (0.5, n, 23) };
    const auto original = three;

    HighPassFilter filter;
    filter.prepare (48000.0);
    processInBlocks (filter, three, 100);

    EXPECT_EQ (three[2], original[2]) << "the third channel must pass untouched";

    // Each of the first two equals a single-channel filter run on that channel alone.
    for (size_t c = 0; c < 2; ++c)
    {
        HighPassFilter alone;
        alone.prepare (48000.0);
        std::vector<std::vector<float>> one { original[c] };
        processInBlocks (alone, one, 100);
        EXPECT_EQ (three[c], one[0]) << "channel " << c;
        EXPECT_NE (three[c], original[c]) << "channel " << c << " was not filtered";
    }
}

TEST (HighPassFilter, PrepareClearsTheState)
{
    HighPassFilter used;
    used.prepare (48000.0);
    std::vector<std::vector<float>> noise { testsignals::whiteNoise (1.0, 3000, 5), testsignals::whiteNoise (1.0, 3000, 6) };
    processInBlocks (used, noise, 512);
    used.prepare (48000.0);

    HighPassFilter fresh;
    fresh.prepare (48000.0);

    std::vector<std::vector<float>> a { testsignals::sine (300.0, 0.5, 2000, 48000.0), testsignals::sine (50.0, 0.5, 2000, 48000.0) };
    auto b = a;
    processInBlocks (used, a, 512);
    processInBlocks (fresh, b, 512);
    EXPECT_EQ (a, b);
}

// A non-finite input would leave a section's state non-finite for good; the section is
// cleared on the spot, so the bad sample comes out as 0 and the next one is already the
// output of a freshly cleared filter.
TEST (HighPassFilter, NonFiniteInputCostsOneSampleAndNoMore)
{
    const float badValues[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity() };
    const int n = 2048;
    const int badIndex = 700;

    for (const float bad : badValues)
    {
        const auto clean = testsignals::sine (440.0, 0.5, n, 48000.0);
        auto input = clean;
        input[badIndex] = bad;

        HighPassFilter filter;
        filter.prepare (48000.0);
        std::vector<std::vector<float>> channels { input, clean };
        processInBlocks (filter, channels, 512);

        // Up to the bad sample: the same as with a clean input.
        HighPassFilter reference;
        reference.prepare (48000.0);
        std::vector<std::vector<float>> ref { clean };
        processInBlocks (reference, ref, 512);
        for (int i = 0; i < badIndex; ++i)
            ASSERT_EQ (channels[0][static_cast<size_t> (i)], ref[0][static_cast<size_t> (i)]) << "sample " << i << ", bad value " << bad;

        EXPECT_EQ (channels[0][badIndex], 0.0f) << "bad value " << bad;

        // After it: a cleared filter fed the rest of the input.
        HighPassFilter restarted;
        restarted.prepare (48000.0);
        std::vector<std::vector<float>> rest { std::vector<float> (clean.begin() + badIndex + 1, clean.end()) };
        processInBlocks (restarted, rest, 512);
        EXPECT_TRUE (std::equal (rest[0].begin(), rest[0].end(), channels[0].begin() + badIndex + 1)) << "bad value " << bad;

        EXPECT_EQ (channels[1], ref[0]) << "the other channel must not notice, bad value " << bad;
    }
}

// Huge but finite input (a broken converter, a digital full-scale glitch with gain in
// front) can push the output beyond the float range. That sample comes out as 0 and the
// section restarts, and normal audio afterwards is filtered as usual.
TEST (HighPassFilter, ExtremeFiniteInputDoesNotSilenceWhatFollows)
{
    const double sampleRate = 48000.0;
    const int blockSize = 512;

    // +3e38 long enough for the high-pass to settle at 0, then -3e38: the step out of
    // the settled state is about -6e38, beyond the float range.
    std::vector<float> extreme (blockSize, 3.0e38f);
    std::fill (extreme.begin() + 256, extreme.end(), -3.0e38f);
    const auto normal = testsignals::sine (1000.0, 0.5, 48000, sampleRate);

    HighPassFilter filter;
    filter.prepare (sampleRate);

    std::vector<std::vector<float>> block { extreme, extreme };
    processInBlocks (filter, block, blockSize);

    for (size_t c = 0; c < 2; ++c)
    {
        EXPECT_TRUE (allFinite (block[c])) << "channel " << c << ": the extreme block must come out finite";
        EXPECT_EQ (block[c][256], 0.0f) << "channel " << c << ": the overflowing sample";
        // Cleared at once: the next sample sees zero state, so its output is b0 * x.
        const auto hp = makeHighPass (sampleRate, 80.0, 0.7071);
        EXPECT_EQ (block[c][257], static_cast<float> (hp.b0 * static_cast<double> (-3.0e38f))) << "channel " << c;
    }

    std::vector<std::vector<float>> after { normal, normal };
    processInBlocks (filter, after, blockSize);

    for (size_t c = 0; c < 2; ++c)
    {
        EXPECT_TRUE (allFinite (after[c])) << "channel " << c;
        // The extreme block's tail dies away within a few hundred ms; then the sine is
        // back at its level (1 kHz is in the passband).
        const double tailDb = testsignals::rmsDb (after[c].data() + 36000, 12000) - testsignals::rmsDb (normal.data() + 36000, 12000);
        EXPECT_NEAR (tailDb, expectedHighPassDb (sampleRate, 1000.0), 0.01) << "channel " << c;
    }
}
