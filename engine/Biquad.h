#pragma once

#include "BiquadCoefficients.h"

/** One filter section in transposed direct form II with double arithmetic.
    Default-constructed it is the identity. */
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double s1 = 0.0, s2 = 0.0;

    /** Takes new coefficients and keeps the state. */
    void setCoefficients (const BiquadCoefficients& c) noexcept
    {
        b0 = c.b0; b1 = c.b1; b2 = c.b2; a1 = c.a1; a2 = c.a2;
    }

    void resetState() noexcept { s1 = 0.0; s2 = 0.0; }

    double processSample (double x) noexcept
    {
        const auto y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    /** Filters in place. Audio thread. */
    void process (float* samples, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            samples[i] = static_cast<float> (processSample (static_cast<double> (samples[i])));
    }
};
