/*
 * Simulates a microphone-to-loudspeaker feedback loop for closed-loop tests of FeedbackEngine. A
 * room response, synthesised from a seed or cut from a recorded clap, is band-limited by a
 * loudspeaker model. makeLoopPath then prepends a delay and scales the path so its strongest
 * frequency has magnitude 1, and LoopPathResponse reads the same spectrum to predict where and at
 * what gain the loop howls. ClosedLoop runs block by block: PartitionedConvolver yields the
 * fed-back signal from earlier blocks, the engine processes the microphone signal in place, and
 * that output is pushed back into the convolver, so nextOutput must precede pushInput in every
 * block. The remaining functions make sources and measure levels and spectral peaks.
 */
#include "ClosedLoopFixture.h"

#include "TestSignals.h"
#include "engine/Biquad.h"
#include "engine/BiquadCoefficients.h"
#include "engine/StftAnalyser.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <stdexcept>

namespace closedloop
{
namespace
{
using Complex = std::complex<double>;

constexpr double pi = std::numbers::pi;
constexpr double ln1000 = 6.907755278982137;   // a T60 is a decay of 1000 in amplitude

// The loudspeaker's band in the path: a PA box and a vocal microphone carry little
// below 100 Hz or above 8 kHz.
constexpr double loudspeakerLowHz = 100.0;
constexpr double loudspeakerHighHz = 8000.0;

// Long enough that a room mode's peak falls between two bins by a small fraction of a
// dB (0.05 Hz at 48 kHz against mode bandwidths of several Hz).
constexpr int responseTransformSize = 1 << 20;

// The numerator (1 - cos w0)/2, 1 - cos w0, (1 - cos w0)/2 puts a double zero at Nyquist, and
// dividing by a0 = 1 + alpha leaves the denominator's leading term 1. At 8 kHz and 48 kHz, w0 =
// pi/3, cos w0 = 0.5 and alpha = 0.866 / 1.414 = 0.612.
BiquadCoefficients makeLowPass (double sampleRate, double frequencyHz, double q)
{
    const double w0 = 2.0 * pi * frequencyHz / sampleRate;
    const double alpha = std::sin (w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    const double c = std::cos (w0);
    return { (1.0 - c) / 2.0 / a0, (1.0 - c) / a0, (1.0 - c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0 };
}

// Evaluates the section at z^-1 = e^(-jw), keeping the phase as well as the magnitude.
Complex biquadResponse (const BiquadCoefficients& k, double sampleRate, double frequencyHz)
{
    const double w = 2.0 * pi * frequencyHz / sampleRate;
    const Complex z1 = std::polar (1.0, -w);
    const Complex z2 = z1 * z1;
    return (k.b0 + k.b1 * z1 + k.b2 * z2) / (1.0 + k.a1 * z1 + k.a2 * z2);
}

// In place: a 100 Hz high-pass then an 8 kHz low-pass, both second order with Q 0.7071.
void throughLoudspeaker (std::vector<double>& response, double sampleRate)
{
    Biquad highPass, lowPass;
    highPass.setCoefficients (makeHighPass (sampleRate, loudspeakerLowHz, 0.7071));
    lowPass.setCoefficients (makeLowPass (sampleRate, loudspeakerHighHz, 0.7071));
    for (auto& x : response)
        x = lowPass.processSample (highPass.processSample (x));
}

// Raised-cosine fade over the last fadeSec (the whole response if that is longer), ending at
// exactly zero. With fade = 4 the factors are 0.854, 0.5, 0.146 and 0.
void fadeOut (std::vector<double>& response, double sampleRate, double fadeSec)
{
    const auto length = static_cast<int> (response.size());
    const int fade = std::min (length, static_cast<int> (fadeSec * sampleRate));
    for (int i = 0; i < fade; ++i)
        response[static_cast<size_t> (length - fade + i)] *= 0.5 + 0.5 * std::cos (pi * (i + 1) / fade);
}

std::vector<float> toFloat (const std::vector<double>& x)
{
    return { x.begin(), x.end() };
}

// Zero-pads to a power of two that is at least 2^20 and at least four times the signal length,
// then keeps bins 0 to size/2, since a real signal's upper bins mirror these. A 24000-sample path
// stays at 2^20, about 0.046 Hz per bin at 48 kHz.
std::vector<Complex> longSpectrum (const std::vector<float>& signal)
{
    int size = responseTransformSize;
    while (static_cast<size_t> (size) < 4 * signal.size())
        size *= 2;

    std::vector<Complex> spectrum (static_cast<size_t> (size));
    std::copy (signal.begin(), signal.end(), spectrum.begin());
    fftInPlace (spectrum);
    spectrum.resize (static_cast<size_t> (size / 2 + 1));
    return spectrum;
}
} // namespace

// The same seed gives the same mt19937 sequence, so with the same standard library a test can name
// its room by its seed; the response is 0.5 s long.
std::vector<float> makeSeededRoom (uint32_t seed, double sampleRate)
{
    std::mt19937 rng (seed);
    auto uniform = [&rng] (double lo, double hi) { return std::uniform_real_distribution<double> (lo, hi) (rng); };
    std::normal_distribution<double> gauss (0.0, 1.0);

    std::vector<double> h (static_cast<size_t> (0.5 * sampleRate), 0.0);
    const auto length = h.size();

    // Direct sound from a loudspeaker one to three metres away.
    const auto direct = static_cast<size_t> (uniform (0.003, 0.010) * sampleRate);
    h[direct] = 1.0;

    // Diffuse reverberation: Gaussian noise under an exponential decay, ten times the
    // direct sound's energy (a microphone well beyond the critical distance).
    const double t60 = uniform (0.30, 0.45);
    // Chosen so the envelope falls by 1000 over t60: decayPerSample^(t60 x rate) = e^-ln1000.
    const double decayPerSample = std::exp (-ln1000 / (t60 * sampleRate));
    const auto diffuseStart = direct + static_cast<size_t> (0.002 * sampleRate);
    std::vector<double> envelope (length, 0.0);
    double envelopeEnergy = 0.0;
    for (size_t i = diffuseStart; i < length; ++i)
    {
        envelope[i] = std::pow (decayPerSample, static_cast<double> (i - diffuseStart));
        envelopeEnergy += envelope[i] * envelope[i];
    }
    const double diffuseRatio = 10.0;
    // Unit-variance noise under this envelope has expected energy sigma^2 x envelopeEnergy = 10,
    // ten times the direct sample's energy of 1.
    const double sigma = std::sqrt (diffuseRatio / envelopeEnergy);
    for (size_t i = diffuseStart; i < length; ++i)
        h[i] += sigma * gauss (rng) * envelope[i];

    // A few strong resonances (stage floor, a boxy corner, the microphone's own peak):
    // slowly decaying sines whose peaks stand 6 to 10 dB above the diffuse response's
    // mean magnitude, about where the highest random peaks of a diffuse response reach.
    const double diffuseMagnitude = std::sqrt (diffuseRatio + 1.0);
    for (int mode = 0; mode < 3; ++mode)
    {
        const double frequencyHz = 250.0 * std::exp (uniform (0.0, std::log (3000.0 / 250.0)));
        const double modeT60 = uniform (0.35, 0.50);
        const double r = std::exp (-ln1000 / (modeT60 * sampleRate));
        // By Parseval, the mean squared spectral magnitude equals the response's energy, 1 + 10,
        // so diffuseMagnitude is its RMS magnitude and each mode's peak is set 6 to 10 dB above
        // it.
        const double peak = diffuseMagnitude * std::pow (10.0, uniform (6.0, 10.0) / 20.0);
        const double amplitude = 2.0 * peak * (1.0 - r);   // a decaying sine's spectral peak is amplitude / (2 (1 - r))
        const double phase = uniform (0.0, 2.0 * pi);
        double envelopeValue = 1.0;
        for (size_t i = direct; i < length; ++i)
        {
            h[i] += amplitude * envelopeValue * std::sin (2.0 * pi * frequencyHz * static_cast<double> (i - direct) / sampleRate + phase);
            envelopeValue *= r;
        }
    }

    fadeOut (h, sampleRate, 0.05);
    throughLoudspeaker (h, sampleRate);
    return toFloat (h);
}

// Returns empty when the recording yields nothing, so callers can skip; otherwise it keeps the
// first 0.5 s, faded over its last 100 ms and band-limited like a synthetic room.
std::vector<float> loadMeasuredRoom (double sampleRate)
{
    const auto recording = testsignals::loadTestRecording ("rir_clap.wav", sampleRate);
    if (recording.empty())
        return {};

    // The clap's decay meets the recording's noise floor about 0.5 s in; beyond that the
    // "response" is only noise.
    const auto length = std::min (recording.size(), static_cast<size_t> (0.5 * sampleRate));
    std::vector<double> h (recording.begin(), recording.begin() + static_cast<std::ptrdiff_t> (length));
    fadeOut (h, sampleRate, 0.1);
    throughLoudspeaker (h, sampleRate);
    return toFloat (h);
}

std::vector<float> makeLoopPath (const std::vector<float>& roomResponse, int delaySamples)
{
    // A negative delay counts as none. The convolver rejects a path whose first block is not
    // silent, so a delay shorter than a block needs leading zeros in the room.
    std::vector<float> path (static_cast<size_t> (std::max (0, delaySamples)), 0.0f);
    path.insert (path.end(), roomResponse.begin(), roomResponse.end());

    // Dividing by the peak of the long spectrum makes the path's largest magnitude 1, so a loop
    // gain in dB is the gain at the strongest frequency.
    double peak = 0.0;
    for (const auto& value : longSpectrum (path))
        peak = std::max (peak, std::abs (value));
    if (peak <= 0.0)
        throw std::invalid_argument ("silent room response");

    for (auto& x : path)
        x = static_cast<float> (x / peak);
    return path;
}

//==============================================================================
LoopPathResponse::LoopPathResponse (const std::vector<float>& path, double rate, bool includeHighPass)
    : sampleRate (rate)
{
    auto spectrum = longSpectrum (path);
    const auto bins = spectrum.size();
    // bins = size/2 + 1, so this is sampleRate / size: 48000 / 2^20 ≈ 0.046 Hz.
    binWidthHz = sampleRate / (2.0 * static_cast<double> (bins - 1));

    if (includeHighPass)
    {
        // Folds an 80 Hz, Q 0.7071 high-pass into the loop by multiplying each bin by its complex
        // response, so the phase it adds counts too.
        const auto highPass = makeHighPass (sampleRate, 80.0, 0.7071);
        for (size_t k = 0; k < bins; ++k)
            spectrum[k] *= biquadResponse (highPass, sampleRate, static_cast<double> (k) * binWidthHz);
    }

    magnitude.resize (bins);
    double peak = 0.0;
    for (size_t k = 0; k < bins; ++k)
    {
        magnitude[k] = std::abs (spectrum[k]);
        peak = std::max (peak, magnitude[k]);
    }
    // About 0 dB for a path from makeLoopPath when no high-pass is folded in.
    peakMagnitudeDbValue = 20.0 * std::log10 (peak);

    // Phase crossings of a whole number of turns: the imaginary part changes sign while
    // the real part, interpolated to the crossing, is positive.
    double largestAtZeroPhase = 0.0;
    double atFrequency = 0.0;
    for (size_t k = 0; k + 1 < bins; ++k)
    {
        const auto a = spectrum[k];
        const auto b = spectrum[k + 1];
        // No sign change between the two bins and a nonzero imaginary part means no crossing here;
        // an exact zero at the left bin counts as one.
        if ((a.imag() > 0.0) == (b.imag() > 0.0) && a.imag() != 0.0)
            continue;

        // The fraction of the bin at which the imaginary part reaches zero; equal parts (both
        // zero) take the left bin.
        const double t = a.imag() == b.imag() ? 0.0 : a.imag() / (a.imag() - b.imag());
        const double realAtCrossing = a.real() + t * (b.real() - a.real());
        if (realAtCrossing > largestAtZeroPhase)
        {
            largestAtZeroPhase = realAtCrossing;
            atFrequency = (static_cast<double> (k) + t) * binWidthHz;
        }
    }

    // The loop gain at which the largest zero-phase magnitude reaches 1: a magnitude of 0.5 gives
    // 6.02 dB. With no crossing of positive real part the magnitude stays 0 and this is +infinity.
    maxStableGainDbValue = -20.0 * std::log10 (largestAtZeroPhase);
    howlFrequencyHzValue = atFrequency;
}

double LoopPathResponse::largestLoopGainDbNear (double frequencyHz, double loopGainDb, double toleranceHz) const
{
    // Bins within toleranceHz either side, clamped to the spectrum; the 1e-300 keeps a silent
    // range finite.
    const auto lo = static_cast<size_t> (std::max (0.0, std::floor ((frequencyHz - toleranceHz) / binWidthHz)));
    const auto hi = std::min (magnitude.size() - 1, static_cast<size_t> (std::ceil ((frequencyHz + toleranceHz) / binWidthHz)));
    double largest = 0.0;
    for (size_t k = lo; k <= hi; ++k)
        largest = std::max (largest, magnitude[k]);
    return loopGainDb + 20.0 * std::log10 (largest + 1e-300);
}

std::vector<std::pair<double, double>> LoopPathResponse::bandsAboveUnity (double loopGainDb) const
{
    // The magnitude above which loopGain times magnitude exceeds 1; at 6 dB it is 0.501.
    const double threshold = std::pow (10.0, -loopGainDb / 20.0);
    std::vector<std::pair<double, double>> bands;
    bool inBand = false;
    for (size_t k = 0; k < magnitude.size(); ++k)
    {
        const double f = static_cast<double> (k) * binWidthHz;
        if (magnitude[k] > threshold)
        {
            // A run of consecutive bins above the threshold becomes one (first, last) frequency
            // pair; a single bin gives equal ends.
            if (! inBand)
                bands.push_back ({ f, f });
            bands.back().second = f;
            inBand = true;
        }
        else
        {
            inBand = false;
        }
    }
    return bands;
}

//==============================================================================
PartitionedConvolver::PartitionedConvolver (const std::vector<float>& response, int size)
    : blockSize (size),
      numPartitions (std::max (2, static_cast<int> ((response.size() + static_cast<size_t> (size) - 1) / static_cast<size_t> (size)))),
      previousBlock (static_cast<size_t> (size), 0.0f),
      work (2 * static_cast<size_t> (size)),
      accumulator (static_cast<size_t> (size) + 1)
{
    if (blockSize < 1 || (blockSize & (blockSize - 1)) != 0)
        throw std::invalid_argument ("the block size must be a power of two");

    // nextOutput uses partitions from 1 upwards only, so a block's output depends on earlier
    // blocks alone; that is exact only if partition 0 is silent.
    for (size_t i = 0; i < std::min (response.size(), static_cast<size_t> (blockSize)); ++i)
        if (response[i] != 0.0f)
            throw std::invalid_argument ("the path's first block must be silent (a delay of at least one block)");

    const auto half = static_cast<size_t> (blockSize) + 1;
    // Each partition is zero-padded to 2 x blockSize and transformed, keeping its blockSize + 1
    // distinct bins; numPartitions is at least 2.
    for (int p = 0; p < numPartitions; ++p)
    {
        std::fill (work.begin(), work.end(), Complex {});
        for (int i = 0; i < blockSize; ++i)
        {
            const auto n = static_cast<size_t> (p * blockSize + i);
            if (n < response.size())
                work[static_cast<size_t> (i)] = response[n];
        }
        fftInPlace (work);
        partitionSpectra.emplace_back (work.begin(), work.begin() + static_cast<std::ptrdiff_t> (half));
        inputSpectra.emplace_back (half);
    }
}

void PartitionedConvolver::nextOutput (float* out)
{
    std::fill (accumulator.begin(), accumulator.end(), Complex {});
    const auto half = accumulator.size();
    // std::complex<double> is laid out as two doubles, real then imaginary, so the products can
    // run over plain arrays.
    auto* acc = reinterpret_cast<double*> (accumulator.data());

    for (int p = 1; p < numPartitions; ++p)
    {
        // Partition p meets the input pushed p - 1 blocks before the newest, so the output sums
        // H_p X_(m-p) over earlier blocks; adding numPartitions keeps the ring index non-negative.
        const auto& x = inputSpectra[static_cast<size_t> ((newest - (p - 1) + numPartitions) % numPartitions)];
        const auto& h = partitionSpectra[static_cast<size_t> (p)];
        const auto* xs = reinterpret_cast<const double*> (x.data());
        const auto* hs = reinterpret_cast<const double*> (h.data());

        // Spelt out: the library's complex product checks for infinities on every call.
        for (size_t k = 0; k < 2 * half; k += 2)
        {
            acc[k] += xs[k] * hs[k] - xs[k + 1] * hs[k + 1];
            acc[k + 1] += xs[k] * hs[k + 1] + xs[k + 1] * hs[k];
        }
    }

    // Inverse transform of a real signal's half spectrum, by conjugating around the
    // forward one; only the real part is needed.
    const auto n = work.size();
    // The inverse is conj(FFT(conj X)) / n. The upper half holds the mirrored bins, conj(conj X_k)
    // = X_k, and the outer conjugation leaves the real part unchanged.
    work[0] = std::conj (accumulator[0]);
    for (size_t k = 1; k < half; ++k)
    {
        work[k] = std::conj (accumulator[k]);
        work[n - k] = accumulator[k];
    }
    fftInPlace (work);

    const double scale = 1.0 / static_cast<double> (n);
    // Overlap-save: the first blockSize samples are circular wrap-around and are dropped, and the
    // second half is this block's output.
    for (int i = 0; i < blockSize; ++i)
        out[i] = static_cast<float> (work[static_cast<size_t> (blockSize + i)].real() * scale);
}

// Transforms the previous and current blocks together, as overlap-save needs. It stores the half
// spectrum in the slot after newest, overwriting the oldest, and keeps the current block for the
// next call.
void PartitionedConvolver::pushInput (const float* in)
{
    for (int i = 0; i < blockSize; ++i)
    {
        work[static_cast<size_t> (i)] = previousBlock[static_cast<size_t> (i)];
        work[static_cast<size_t> (blockSize + i)] = in[i];
    }
    fftInPlace (work);

    newest = (newest + 1) % numPartitions;
    auto& slot = inputSpectra[static_cast<size_t> (newest)];
    std::copy (work.begin(), work.begin() + static_cast<std::ptrdiff_t> (slot.size()), slot.begin());
    std::copy (in, in + blockSize, previousBlock.begin());
}

//==============================================================================
ClosedLoop::ClosedLoop (const std::vector<float>& roomResponse, const ClosedLoopConfig& loopConfig)
    : config (loopConfig),
      loopPath (makeLoopPath (roomResponse, loopConfig.delaySamples)),
      convolver (loopPath, loopConfig.blockSize),
      feedbackEngine (std::make_unique<FeedbackEngine>()),
      feedbackBlock (static_cast<size_t> (loopConfig.blockSize), 0.0f),
      block (static_cast<size_t> (loopConfig.blockSize), 0.0f)
{
    feedbackEngine->prepare (config.sampleRate, config.blockSize, 1);
}

void ClosedLoop::setLoopGainDb (double gainDb) noexcept
{
    // Linear gain (-6 dB gives 0.501); until the first call the loop stays open and only the
    // source reaches the microphone.
    loopGain = std::pow (10.0, gainDb / 20.0);
    loopClosed = true;
}

void ClosedLoop::setSource (std::vector<float> source)
{
    sourceSignal = std::move (source);
    sourcePos = 0;
}

void ClosedLoop::run (double seconds)
{
    // Rounds up to whole blocks; reserving first keeps the per-block appends from reallocating.
    const auto blocks = static_cast<int64_t> (std::ceil (seconds * config.sampleRate / config.blockSize));
    output.reserve (output.size() + static_cast<size_t> (blocks * config.blockSize));
    microphone.reserve (output.capacity());
    for (int64_t b = 0; b < blocks; ++b)
        runBlock();
}

// Feedback comes only from blocks already pushed. It is added to the source at loopGain, clipped,
// recorded as the microphone, processed in place and recorded as output; that output then goes
// back into the path, so the engine sits inside the loop.
void ClosedLoop::runBlock()
{
    convolver.nextOutput (feedbackBlock.data());

    for (size_t i = 0; i < block.size(); ++i)
    {
        double x = 0.0;
        if (! sourceSignal.empty())
        {
            x = sourceSignal[sourcePos];
            sourcePos = (sourcePos + 1) % sourceSignal.size();
        }
        if (loopClosed)
            x += loopGain * feedbackBlock[i];

        // The microphone's converter clips like a real one.
        if (std::abs (x) > 1.0)
        {
            x = std::clamp (x, -1.0, 1.0);
            ++clipped;
        }
        block[i] = static_cast<float> (x);
    }
    microphone.insert (microphone.end(), block.begin(), block.end());

    // Settings are handed over every block, so a test may change them between runs.
    feedbackEngine->setSettings (settings);
    float* channels[1] = { block.data() };
    feedbackEngine->process (channels, 1, config.blockSize);

    output.insert (output.end(), block.begin(), block.end());
    convolver.pushInput (block.data());

    // What the analysis thread does between two audio callbacks, without the waiting.
    while (feedbackEngine->analyseStep())
    {
    }

    const double now = elapsedSec();
    for (const auto& event : feedbackEngine->getEventsSince (lastSerial))
    {
        timedEvents.push_back ({ now, event });
        // Keeping the last serial means the next call asks only for newer events.
        lastSerial = event.serial;
    }
}

NotchSlotArray ClosedLoop::slots()
{
    return feedbackEngine->getSnapshot().slots;
}

int countPlacements (const std::vector<TimedEvent>& events, double fromSec)
{
    return static_cast<int> (std::count_if (events.begin(), events.end(), [fromSec] (const TimedEvent& e)
                                            { return e.timeSec >= fromSec && (e.event.type == created || e.event.type == recycled); }));
}

//==============================================================================
std::vector<float> pinkNoiseSource (double rmsDb, double seconds, double sampleRate, uint32_t seed)
{
    return testsignals::pinkNoise (std::pow (10.0, rmsDb / 20.0), static_cast<int> (seconds * sampleRate), seed);
}

std::vector<float> speechSource (double rmsDb, double sampleRate)
{
    auto speech = testsignals::loadTestRecording ("xmas.wav", sampleRate);
    if (speech.empty())
        return speech;

    // Scales the whole recording so its RMS is rmsDb; an empty recording is returned as it is.
    const double gain = std::pow (10.0, rmsDb / 20.0) / testsignals::rms (speech.data(), static_cast<int> (speech.size()));
    for (auto& x : speech)
        x = static_cast<float> (x * gain);
    return speech;
}

//==============================================================================
std::vector<double> windowLevelsDb (const std::vector<float>& signal, double sampleRate,
                                    double startSec, double endSec, double windowSec)
{
    // Back-to-back windows of at least one sample, starting at startSec, with any final partial
    // window dropped: 0 to 1 s in 0.1 s windows gives 10 levels.
    const auto window = std::max<size_t> (1, static_cast<size_t> (windowSec * sampleRate));
    const auto end = std::min (signal.size(), static_cast<size_t> (endSec * sampleRate));
    std::vector<double> levels;
    for (auto start = static_cast<size_t> (std::max (0.0, startSec) * sampleRate); start + window <= end; start += window)
        levels.push_back (testsignals::rmsDb (signal.data() + start, static_cast<int> (window)));
    return levels;
}

double levelDb (const std::vector<float>& signal, double sampleRate, double startSec, double endSec)
{
    const auto start = std::min (signal.size(), static_cast<size_t> (std::max (0.0, startSec) * sampleRate));
    const auto end = std::min (signal.size(), static_cast<size_t> (endSec * sampleRate));
    // Both ends are clamped to the signal; an empty or reversed range passes a count of 0.
    return testsignals::rmsDb (signal.data() + start, static_cast<int> (end > start ? end - start : 0));
}

SpectralPeak dominantPeak (const std::vector<float>& signal, double sampleRate,
                           double startSec, double endSec, double bandHz)
{
    // Hann-windowed frames with 50% overlap and power summed over frames; at 48 kHz a bin is 5.86
    // Hz.
    constexpr size_t size = 8192;
    const double binHz = sampleRate / static_cast<double> (size);
    std::vector<double> power (size / 2 + 1, 0.0);
    std::vector<Complex> frame (size);

    const auto end = std::min (signal.size(), static_cast<size_t> (endSec * sampleRate));
    for (auto start = static_cast<size_t> (std::max (0.0, startSec) * sampleRate); start + size <= end; start += size / 2)
    {
        for (size_t i = 0; i < size; ++i)
            frame[i] = signal[start + i] * (0.5 - 0.5 * std::cos (2.0 * pi * static_cast<double> (i) / size));
        fftInPlace (frame);
        for (size_t k = 0; k < power.size(); ++k)
            power[k] += std::norm (frame[k]);
    }

    // Starting at bin 1 keeps DC out. With no whole frame in range every power is 0, bin 1 is
    // taken and the ratio is 0.
    const auto peakBin = static_cast<size_t> (std::max_element (power.begin() + 1, power.end()) - power.begin());
    double total = 0.0, near = 0.0;
    for (size_t k = 0; k < power.size(); ++k)
    {
        total += power[k];
        if (std::abs (static_cast<double> (k) - static_cast<double> (peakBin)) * binHz <= bandHz)
            near += power[k];
    }

    // Parabolic interpolation of the log power around the peak bin.
    double delta = 0.0;
    if (peakBin > 0 && peakBin + 1 < power.size())
    {
        const double l = std::log (power[peakBin - 1] + 1e-300);
        const double c = std::log (power[peakBin] + 1e-300);
        const double r = std::log (power[peakBin + 1] + 1e-300);
        const double den = l - 2.0 * c + r;
        // The vertex of the parabola through the three log powers, in bins from the peak; it lies
        // within half a bin because the centre is the largest of the three.
        delta = den == 0.0 ? 0.0 : 0.5 * (l - r) / den;
    }

    return { (static_cast<double> (peakBin) + delta) * binHz, total > 0.0 ? near / total : 0.0 };
}
} // namespace closedloop
