/*
 * Limits the first two channels in place with one shared gain: a per-sample envelope follows the
 * louder channel's absolute peak and, while it is above the threshold, scales both samples so the
 * envelope lands exactly on it.
 */
#include "SafetyLimiter.h"

#include <algorithm>
#include <cmath>

void SafetyLimiter::prepare (double sampleRate, double thresholdDb) noexcept
{
    threshold = std::pow (10.0, thresholdDb / 20.0);
    // One-pole release with a time constant of 0.05 * sampleRate samples; at 48 kHz that is
    // exp(-1/2400), about 0.99958 per sample.
    releaseCoef = std::exp (-1.0 / (0.05 * sampleRate));
    envelope = 0.0;
}

void SafetyLimiter::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    const int n = std::min (numChannels, 2);

    for (int i = 0; i < numSamples; ++i)
    {
        double peak = 0.0;
        for (int c = 0; c < n; ++c)
            peak = std::max (peak, static_cast<double> (std::abs (channels[c][i])));

        envelope = std::max (envelope * releaseCoef, peak);

        if (envelope > threshold)
        {
            const auto gain = static_cast<float> (threshold / envelope);
            for (int c = 0; c < n; ++c)
                channels[c][i] *= gain;
        }
    }
}
