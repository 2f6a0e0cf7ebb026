/*
 * These are deterministic signal generators and measurement helpers shared by the tests: a sine,
 * seeded uniform white noise, pink noise scaled to a target RMS, in-place mixing, RMS in linear
 * and dB form, and a loader that reads a recording from the test data directory and resamples it
 * to a requested rate. The noise generators seed mt19937 explicitly, so a given seed repeats its
 * output within one standard library build.
 */
#include "TestSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace testsignals
{
std::vector<float> sine (double frequencyHz, double amplitude, int numSamples, double sampleRate, double phase)
{
    std::vector<float> out (static_cast<size_t> (numSamples));
    for (int i = 0; i < numSamples; ++i)
        out[static_cast<size_t> (i)] = static_cast<float> (amplitude * std::sin (2.0 * std::numbers::pi * frequencyHz * i / sampleRate + phase));
    return out;
}

std::vector<float> whiteNoise (double amplitude, int numSamples, uint32_t seed)
{
    std::mt19937 rng (seed);
    // Samples are uniform over [-amplitude, amplitude).
    std::uniform_real_distribution<double> dist (-amplitude, amplitude);
    std::vector<float> out (static_cast<size_t> (numSamples));
    for (auto& x : out)
        x = static_cast<float> (dist (rng));
    return out;
}

std::vector<float> pinkNoise (double targetRms, int numSamples, uint32_t seed)
{
    // Paul Kellett's refined filter over white noise: within 0.05 dB of -3 dB/octave
    // above about 10 Hz at audio rates.
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    // These are the states of the six one-pole sections, plus b6, which holds the previous
    // sample's white term.
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    std::vector<double> pink (static_cast<size_t> (numSamples));

    for (auto& y : pink)
    {
        const double white = dist (rng);
        b0 = 0.99886 * b0 + white * 0.0555179;
        b1 = 0.99332 * b1 + white * 0.0750759;
        b2 = 0.96900 * b2 + white * 0.1538520;
        b3 = 0.86650 * b3 + white * 0.3104856;
        b4 = 0.55000 * b4 + white * 0.5329522;
        b5 = -0.7616 * b5 - white * 0.0168980;
        y = b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362;
        // b6 is updated after the output is formed, so its white term enters the sum one sample
        // late.
        b6 = white * 0.115926;
    }

    double sum = 0.0;
    for (const auto y : pink)
        sum += y * y;
    // The sum is rescaled to the target RMS. When there are no samples or the sum is all zero, the
    // scale is 0, which avoids a division by zero and yields silence.
    const double scale = numSamples > 0 && sum > 0.0 ? targetRms / std::sqrt (sum / numSamples) : 0.0;

    std::vector<float> out (pink.size());
    for (size_t i = 0; i < pink.size(); ++i)
        out[i] = static_cast<float> (pink[i] * scale);
    return out;
}

void mixInto (std::vector<float>& a, const std::vector<float>& b)
{
    // Only the overlapping length is mixed. The rest of a stays as it was, and any extra samples
    // of b are ignored.
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        a[i] += b[i];
}

double rms (const float* samples, int numSamples)
{
    double sum = 0.0;
    for (int i = 0; i < numSamples; ++i)
        sum += static_cast<double> (samples[i]) * samples[i];
    // An empty range gives 0 rather than dividing by zero.
    return numSamples > 0 ? std::sqrt (sum / numSamples) : 0.0;
}

double rmsDb (const float* samples, int numSamples)
{
    // The 1e-30 offset keeps the logarithm finite. Silence reads about -600 dB.
    return 20.0 * std::log10 (rms (samples, numSamples) + 1e-30);
}

double rmsDb (const std::vector<float>& samples)
{
    return rmsDb (samples.data(), static_cast<int> (samples.size()));
}

std::vector<float> loadTestRecording (const std::string& fileName, double sampleRate)
{
    // ZEQ_TEST_DATA_DIR must be defined by the build and names the directory that holds the
    // recordings.
    const juce::File file (juce::String (ZEQ_TEST_DATA_DIR) + "/" + fileName);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    // A missing or unreadable file, or an empty one, yields an empty vector.
    if (reader == nullptr || reader->lengthInSamples <= 0)
        return {};

    juce::AudioBuffer<float> buffer (1, static_cast<int> (reader->lengthInSamples));
    // With a one-channel buffer and only the left flag set, only the file's left (or mono) channel
    // is read.
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, false);

    // Linear interpolation keeps what the tests need of a recording: its level and its
    // spectrum well below the file's Nyquist frequency.
    const double ratio = reader->sampleRate / sampleRate;
    const auto outLength = static_cast<size_t> (buffer.getNumSamples() / ratio);
    std::vector<float> out (outLength);
    const auto* in = buffer.getReadPointer (0);
    for (size_t i = 0; i < outLength; ++i)
    {
        const double pos = static_cast<double> (i) * ratio;
        const auto k = static_cast<int> (pos);
        const double frac = pos - k;
        // At the last input sample there is no neighbour, so that sample is held.
        const float next = k + 1 < buffer.getNumSamples() ? in[k + 1] : in[k];
        out[i] = static_cast<float> (in[k] * (1.0 - frac) + next * frac);
    }
    return out;
}
} // namespace testsignals
