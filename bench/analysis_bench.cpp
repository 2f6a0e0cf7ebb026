// Cost of the analysis thread's work per spectrum, and the program's own transform next
// to FFTW's on the same 4096-point complex input. Figures only: nothing here can fail.

#include "engine/PeakDetector.h"
#include "engine/StftAnalyser.h"

#include "tests/TestSignals.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <complex>
#include <random>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int fftSize = 4096;
constexpr int hopSize = 1024;
constexpr double hopSeconds = hopSize / sampleRate;  // 21.33 ms of audio per spectrum

/** Times the benchmark loop itself, so the per-spectrum figures can be printed as plain
    numbers beside the library's own columns. */
class SpectrumClock
{
public:
    SpectrumClock() : start (std::chrono::steady_clock::now()) {}

    /** Adds "us_per_spectrum" and "realtime_pct": one iteration in microseconds and as a
        share of the 1024 samples of audio it stands for. */
    void report (benchmark::State& state) const
    {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        const double perIteration = elapsed.count() / static_cast<double> (std::max<int64_t> (1, state.iterations()));
        state.counters["us_per_spectrum"] = perIteration * 1e6;
        state.counters["realtime_pct"] = 100.0 * perIteration / hopSeconds;
    }

private:
    std::chrono::steady_clock::time_point start;
};

/** A 1 kHz ring over pink noise: the detector has a track to follow and candidates to judge. */
std::vector<float> ringInNoise (int numSamples)
{
    auto signal = testsignals::pinkNoise (0.05, numSamples, 42);
    testsignals::mixInto (signal, testsignals::sine (1000.0, 0.2, numSamples, sampleRate));
    return signal;
}

DetectorConfig mediumAtDefaultStrength()
{
    DetectorConfig config;
    config.prominenceDb -= 3.0 * 0.6;
    config.harmonicMarginDb -= 3.0 * 0.6;
    return config;
}

std::vector<std::complex<double>> randomBlock (int n)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    std::vector<std::complex<double>> x (static_cast<size_t> (n));
    for (auto& v : x)
        v = { dist (rng), dist (rng) };
    return x;
}
} // namespace

// One spectrum as the analysis step makes it: 1024 pushes (the last one windows,
// transforms and converts to dB) and one detection.
static void BM_OneSpectrum (benchmark::State& state)
{
    const auto signal = ringInNoise (static_cast<int> (sampleRate) * 4);
    StftAnalyser analyser;
    analyser.prepare (sampleRate, fftSize, hopSize);
    PeakDetector detector;
    detector.prepare (sampleRate, fftSize);
    detector.config = mediumAtDefaultStrength();

    // Fill the ring so that every following hop ends on a spectrum.
    size_t position = 0;
    for (; position < fftSize - hopSize; ++position)
        analyser.push (signal[position]);

    int64_t spectra = 0;
    const SpectrumClock clock;
    for (auto _ : state)
    {
        if (position + hopSize > signal.size())
            position = 0;

        bool made = false;
        for (int i = 0; i < hopSize; ++i)
            made = analyser.push (signal[position++]);

        if (made)
        {
            ++spectra;
            auto peaks = detector.detect (analyser.magnitudesDb);
            benchmark::DoNotOptimize (peaks.data());
        }
    }

    clock.report (state);
    if (spectra != state.iterations())
        state.SkipWithError ("an iteration did not end on a spectrum");
}
BENCHMARK (BM_OneSpectrum)->Unit (benchmark::kMicrosecond);

// Detection alone, on the spectra of the same signal.
static void BM_DetectOnly (benchmark::State& state)
{
    const auto signal = ringInNoise (fftSize + 63 * hopSize);
    StftAnalyser analyser;
    analyser.prepare (sampleRate, fftSize, hopSize);
    std::vector<std::vector<float>> spectra;
    for (const auto s : signal)
        if (analyser.push (s))
            spectra.push_back (analyser.magnitudesDb);

    PeakDetector detector;
    detector.prepare (sampleRate, fftSize);
    detector.config = mediumAtDefaultStrength();

    size_t next = 0;
    const SpectrumClock clock;
    for (auto _ : state)
    {
        auto peaks = detector.detect (spectra[next]);
        benchmark::DoNotOptimize (peaks.data());
        next = (next + 1) % spectra.size();
    }
    clock.report (state);
}
BENCHMARK (BM_DetectOnly)->Unit (benchmark::kMicrosecond);

// The two transforms below each start from a fresh copy of the same input, since
// neither scales and repeated in-place transforms would overflow; this is the copy alone.
static void BM_Copy4096 (benchmark::State& state)
{
    const auto source = randomBlock (fftSize);
    auto buffer = source;
    for (auto _ : state)
    {
        std::copy (source.begin(), source.end(), buffer.begin());
        benchmark::DoNotOptimize (buffer.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_Copy4096)->Unit (benchmark::kMicrosecond);

static void BM_Fft4096_Own (benchmark::State& state)
{
    const auto source = randomBlock (fftSize);
    auto buffer = source;
    for (auto _ : state)
    {
        std::copy (source.begin(), source.end(), buffer.begin());
        fftInPlace (buffer);
        benchmark::DoNotOptimize (buffer.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_Fft4096_Own)->Unit (benchmark::kMicrosecond);

static void BM_Fft4096_Fftw (benchmark::State& state)
{
    const auto source = randomBlock (fftSize);
    std::vector<std::complex<double>> buffer (source.size());
    // std::complex<double> has fftw_complex's layout; the plan is measured before the
    // data goes in because planning overwrites the array.
    auto* data = reinterpret_cast<fftw_complex*> (buffer.data());
    const fftw_plan plan = fftw_plan_dft_1d (fftSize, data, data, FFTW_FORWARD, FFTW_MEASURE);

    // Both transforms must agree, or the comparison means nothing.
    std::copy (source.begin(), source.end(), buffer.begin());
    fftw_execute (plan);
    auto own = source;
    fftInPlace (own);
    double largestDifference = 0.0;
    for (size_t k = 0; k < own.size(); ++k)
        largestDifference = std::max (largestDifference, std::abs (own[k] - buffer[k]));
    if (largestDifference > 1e-9)
        state.SkipWithError ("FFTW and fftInPlace disagree");

    for (auto _ : state)
    {
        std::copy (source.begin(), source.end(), buffer.begin());
        fftw_execute (plan);
        benchmark::DoNotOptimize (buffer.data());
        benchmark::ClobberMemory();
    }
    state.counters["max_diff_to_own"] = largestDifference;
    fftw_destroy_plan (plan);
}
BENCHMARK (BM_Fft4096_Fftw)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
