#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Signals shared by the tests and benchmarks. Every random signal takes a seed, so a
// test sees the same samples on every run.
namespace testsignals
{
std::vector<float> sine (double frequencyHz, double amplitude, int numSamples, double sampleRate, double phase = 0.0);

/** Uniform white noise with the given peak amplitude. */
std::vector<float> whiteNoise (double amplitude, int numSamples, uint32_t seed);

/** Pink (-3 dB per octave) noise scaled to the given RMS level. */
std::vector<float> pinkNoise (double rms, int numSamples, uint32_t seed);

/** Adds b to a, sample by sample (the shorter length wins). */
void mixInto (std::vector<float>& a, const std::vector<float>& b);

double rms (const float* samples, int numSamples);
double rmsDb (const float* samples, int numSamples);
double rmsDb (const std::vector<float>& samples);

/** One of the recordings in tests/data, mono, resampled to the given rate. Empty when
    the file cannot be read. */
std::vector<float> loadTestRecording (const std::string& fileName, double sampleRate);
} // namespace testsignals
