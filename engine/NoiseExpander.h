#pragma once

#include <cstdint>

/**
    Downward expander that follows the noise floor: the floor is the quietest 50 ms
    block level of the last 2 s, and below floor + 6 dB the output falls 2 dB per dB of
    input (1:2), never by more than rangeDb. One gain for all channels.
*/
class NoiseExpander
{
public:
    static constexpr int historySize = 40;          // 2 s of 50 ms blocks
    static constexpr double thresholdAboveFloorDb = 6.0;

    /** Message thread, audio callback stopped. Leaves rangeDb alone. */
    void prepare (double sampleRate) noexcept;

    /** Audio thread: the first two channels, in place. With rangeDb at 0 or above the
        expander is off: the signal is untouched and nothing advances. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    double attackCoef = 0.0;
    double releaseCoef = 0.0;
    double detectorCoef = 0.0;
    double smoothedPower = 0.0;
    double rangeDb = 0.0;    // largest attenuation, written by the engine before each block
    double gainDb = 0.0;     // current gain, read by the engine for the meter
    double floorDb = 0.0;
    int32_t blockLength = 2400;
    int32_t blockCount = 0;
    int32_t historyWrite = 0;
    int32_t historyFilled = 0;
    double blockSum = 0.0;
    double historyDb[historySize] {};
};
