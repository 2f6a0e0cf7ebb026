/*
 * These tests cover fftInPlace and a streaming STFT analyser. fftInPlace is checked against a
 * direct O(N²) DFT and a closed-form tone. The analyser is fed one sample at a time through
 * push(), which returns true when a new spectrum is ready in magnitudesDb. Those spectra are
 * checked for hop timing, reset behaviour, a silence floor, Hann-window bin shapes, and agreement
 * with a reference that windows and normalises the newest fftSize samples itself.
 */
#include "engine/StftAnalyser.h"

#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int fftSize = 4096;
constexpr int hopSize = 1024;
// This gives 2049 bins, from DC to Nyquist inclusive.
constexpr int numBins = fftSize / 2 + 1;

/** Textbook O(N^2) transform with the same sign and no scaling. The angle's index product
    is reduced modulo N first so the reference itself stays accurate at N = 4096. */
std::vector<std::complex<double>> directDft (const std::vector<std::complex<double>>& x, size_t numOutputs)
{
    const size_t n = x.size();
    std::vector<std::complex<double>> out (numOutputs);
    for (size_t k = 0; k < numOutputs; ++k)
    {
        std::complex<double> sum;
        for (size_t j = 0; j < n; ++j)
        {
            // j·k reaches about 16.8 million at N = 4096. Reducing it modulo n keeps the angle
            // within one turn, where sin and cos stay accurate.
            const double angle = -2.0 * std::numbers::pi * static_cast<double> ((j * k) % n) / static_cast<double> (n);
            sum += x[j] * std::complex<double> (std::cos (angle), std::sin (angle));
        }
        out[k] = sum;
    }
    return out;
}

double relativeError (const std::vector<std::complex<double>>& got, const std::vector<std::complex<double>>& want)
{
    double errorSq = 0.0, normSq = 0.0;
    for (size_t k = 0; k < want.size(); ++k)
    {
        errorSq += std::norm (got[k] - want[k]);
        normSq += std::norm (want[k]);
    }
    return std::sqrt (errorSq / normSq);
}

StftAnalyser preparedAnalyser()
{
    StftAnalyser analyser;
    analyser.prepare (sampleRate, fftSize, hopSize);
    return analyser;
}

/** Pushes the samples and returns how many of the pushes completed a spectrum. */
int pushAll (StftAnalyser& analyser, const std::vector<float>& samples)
{
    int spectra = 0;
    for (const auto s : samples)
        spectra += analyser.push (s) ? 1 : 0;
    return spectra;
}
} // namespace

TEST (FftInPlace, MatchesDirectDftOfSeededNoiseAtSeveralSizes)
{
    std::mt19937 rng (20240611);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);

    // Only powers of two are tested, from the smallest case up to the analyser's own size.
    for (const size_t n : { 2u, 4u, 8u, 32u, 256u, 1024u, 4096u })
    {
        std::vector<std::complex<double>> x (n);
        for (auto& v : x)
            v = { dist (rng), dist (rng) };

        const auto want = directDft (x, n);
        auto got = x;
        fftInPlace (got);

        EXPECT_LT (relativeError (got, want), 1e-9) << "size " << n;
    }
}

TEST (FftInPlace, SingleToneLandsInItsBinWithFullGain)
{
    // An independent closed form: e^(j 2 pi 5 n / 64) transforms to 64 in bin 5 and 0 elsewhere.
    constexpr size_t n = 64;
    std::vector<std::complex<double>> x (n);
    for (size_t i = 0; i < n; ++i)
        x[i] = std::polar (1.0, 2.0 * std::numbers::pi * 5.0 * static_cast<double> (i) / n);

    fftInPlace (x);

    for (size_t k = 0; k < n; ++k)
        EXPECT_NEAR (std::abs (x[k]), k == 5 ? 64.0 : 0.0, 1e-10) << "bin " << k;
}

TEST (StftAnalyser, FirstSpectrumOnThe4096thSampleThenEvery1024)
{
    auto analyser = preparedAnalyser();
    const auto signal = testsignals::whiteNoise (0.5, 3 * fftSize, 7);

    for (int i = 1; i <= 3 * fftSize; ++i)
    {
        const bool made = analyser.push (signal[static_cast<size_t> (i - 1)]);
        // The first spectrum arrives when the ring is full, then one arrives on every multiple of
        // the hop. Over 12288 pushes that gives 9 spectra, at 4096, 5120, … and 12288.
        const bool expected = i >= fftSize && i % hopSize == 0;
        ASSERT_EQ (made, expected) << "push " << i;
    }
}

TEST (StftAnalyser, ResetNeedsAFullRingAgainAndKeepsTheLastSpectrum)
{
    auto analyser = preparedAnalyser();

    // One spectrum of a tone, then 500 samples into the next hop before the reset, so a
    // counter that was not cleared would fire early.
    const auto tone = testsignals::sine (1000.0, 0.5, fftSize + 500, sampleRate);
    // 4596 samples give one spectrum at 4096 and leave the hop counter 500 samples in.
    ASSERT_EQ (pushAll (analyser, tone), 1);
    const auto before = analyser.magnitudesDb;

    analyser.reset();
    EXPECT_EQ (analyser.magnitudesDb, before) << "reset must keep the last spectrum";

    const auto noise = testsignals::whiteNoise (0.5, fftSize, 11);
    // Pushes 1 to 4095 after the reset must not produce a spectrum, whatever state the counter had
    // before.
    for (int i = 1; i < fftSize; ++i)
        ASSERT_FALSE (analyser.push (noise[static_cast<size_t> (i - 1)])) << "push " << i << " after reset";
    EXPECT_EQ (analyser.magnitudesDb, before) << "spectrum changed before the ring was full again";

    EXPECT_TRUE (analyser.push (noise.back())) << "push 4096 after reset";
    EXPECT_NE (analyser.magnitudesDb, before);
}

TEST (StftAnalyser, SilenceReadsMinus240DbInEveryBin)
{
    auto analyser = preparedAnalyser();
    // -240 dB is 20·log10(1e-12), the same floor the reference at the end of the file adds before
    // the logarithm.
    ASSERT_EQ (pushAll (analyser, std::vector<float> (fftSize, 0.0f)), 1);

    ASSERT_EQ (analyser.magnitudesDb.size(), static_cast<size_t> (numBins));
    for (int k = 0; k < numBins; ++k)
        EXPECT_NEAR (analyser.magnitudesDb[static_cast<size_t> (k)], -240.0f, 1e-3) << "bin " << k;
}

TEST (StftAnalyser, BinCentredFullScaleSineReadsZeroDbWithHannNeighbours)
{
    struct Case { int bin; double phase; };
    // The cases span low to high bins with different start phases. The bin magnitude should not
    // depend on phase.
    const Case cases[] = { { 9, 0.0 }, { 85, 0.3 }, { 341, 1.7 }, { 1024, 2.9 }, { 2000, 0.0 } };

    // A periodic Hann window splits a bin-centred sine into exactly three bins: half the
    // amplitude on either side, nothing beyond.
    const double neighbourDb = 20.0 * std::log10 (0.5);

    for (const auto& c : cases)
    {
        auto analyser = preparedAnalyser();
        // For bin 9 this is 9·48000/4096 ≈ 105.47 Hz, so exactly 9 cycles fit in the window.
        const double frequencyHz = c.bin * sampleRate / fftSize;
        const auto tone = testsignals::sine (frequencyHz, 1.0, 2 * fftSize, sampleRate, c.phase);
        // 8192 samples give spectra at 4096, 5120, 6144, 7168 and 8192.
        ASSERT_EQ (pushAll (analyser, tone), 5);

        const auto& db = analyser.magnitudesDb;
        const auto k = static_cast<size_t> (c.bin);
        // With the 2/windowSum normalisation, a unit-amplitude sine reads 0 dB.
        EXPECT_NEAR (db[k], 0.0, 0.001) << "bin " << c.bin;
        EXPECT_NEAR (db[k - 1], neighbourDb, 0.01) << "below bin " << c.bin;
        EXPECT_NEAR (db[k + 1], neighbourDb, 0.01) << "above bin " << c.bin;

        for (size_t j = 0; j < db.size(); ++j)
        {
            // This skips bins k-1, k and k+1 and checks every other bin for leakage.
            if (j + 1 < k || j > k + 1)
            {
                ASSERT_LT (db[j], -100.0f) << "leakage into bin " << j << " from a sine on bin " << c.bin;
            }
        }
    }
}

TEST (StftAnalyser, SpectrumMatchesDirectDftOfTheWindowedLatestSamples)
{
    // Catches a window applied to the ring in storage order instead of oldest-first, and
    // any scaling error: the reference windows the last 4096 samples itself.
    auto analyser = preparedAnalyser();
    // 4096 + 3072 samples give 4 spectra. The last one covers exactly the final 4096 samples used
    // below.
    const auto signal = testsignals::pinkNoise (0.1, fftSize + 3 * hopSize, 99);
    ASSERT_EQ (pushAll (analyser, signal), 4);

    std::vector<std::complex<double>> windowed (fftSize);
    double windowSum = 0.0;
    for (int i = 0; i < fftSize; ++i)
    {
        // The periodic Hann window is rounded to float before it is summed and applied, so the sum
        // and the products use those float values.
        const auto w = static_cast<float> (0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * i / fftSize));
        windowSum += w;
        windowed[static_cast<size_t> (i)] = static_cast<double> (signal[signal.size() - fftSize + static_cast<size_t> (i)]) * w;
    }
    // A periodic Hann window sums to N/2 = 2048, so the normalisation is about 1/1024.
    EXPECT_DOUBLE_EQ (analyser.normalisation, 2.0 / windowSum);

    const auto reference = directDft (windowed, numBins);
    for (int k = 0; k < numBins; ++k)
    {
        // The reference normalises the magnitude the same way and adds the same 1e-12 floor before
        // converting to dB.
        const double want = 20.0 * std::log10 (std::abs (reference[static_cast<size_t> (k)]) * 2.0 / windowSum + 1e-12);
        ASSERT_NEAR (analyser.magnitudesDb[static_cast<size_t> (k)], want, 1e-3) << "bin " << k;
    }
}
