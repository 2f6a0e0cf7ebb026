#pragma once

#include "Biquad.h"

/** The fixed 80 Hz high-pass at the head of the audio path, one section per channel. */
class HighPassFilter
{
public:
    static constexpr double cutoffHz = 80.0;
    static constexpr double q = 0.7071;

    /** Message thread, audio callback stopped. */
    void prepare (double sampleRate) noexcept;

    /** Audio thread: the first two channels, in place. A section whose state becomes
        non-finite (an overflowing input) is cleared at once and that sample is set to 0,
        so one bad sample cannot silence the rest of the show. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    Biquad sections[2];
};
