#pragma once

/** Peak limiter with instantaneous attack and a 50 ms release: no output sample ever
    exceeds the threshold. One gain for all channels. */
class SafetyLimiter
{
public:
    /** Message thread, audio callback stopped. The engine passes -1 dBFS. */
    void prepare (double sampleRate, double thresholdDb) noexcept;

    /** Audio thread: the first two channels, in place. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    double threshold = 0.8913;  // linear
    double releaseCoef = 0.0;
    double envelope = 0.0;      // linear
};
