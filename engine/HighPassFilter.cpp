/*
 * Runs the fixed high-pass on up to two channels. prepare designs one coefficient set for the rate
 * and loads it into both sections with cleared state. process then filters each channel in place
 * through its own section.
 */
#include "HighPassFilter.h"

#include <algorithm>
#include <cmath>

void HighPassFilter::prepare (double sampleRate) noexcept
{
    const auto coefficients = makeHighPass (sampleRate, cutoffHz, q);

    for (auto& section : sections)
    {
        section.setCoefficients (coefficients);
        section.resetState();
    }
}

void HighPassFilter::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    // Channels after the second pass through unchanged.
    for (int c = 0; c < std::min (numChannels, 2); ++c)
    {
        auto& section = sections[c];
        auto* samples = channels[c];

        for (int i = 0; i < numSamples; ++i)
        {
            // The recurrence runs in double, and only the output is rounded to float.
            auto y = static_cast<float> (section.processSample (static_cast<double> (samples[i])));

            // s1 + s2 is NaN when either is NaN or infinite (inf - inf included).
            if (! std::isfinite (section.s1 + section.s2) || ! std::isfinite (y))
            {
                section.resetState();
                y = 0.0f;
            }

            samples[i] = y;
        }
    }
}
