/*
 * Applies a downward expander whose threshold follows a measured noise floor. For each sample,
 * process takes the power of the loudest channel. It feeds that power into a 20 ms smoother for
 * the level and into 50 ms block averages for the floor history, then ramps one gain that it
 * applies to every processed channel. prepare must run first, because it derives the time
 * constants and block length from the rate and empties the history.
 */
#include "NoiseExpander.h"

#include <algorithm>
#include <cmath>
#include <iterator>

void NoiseExpander::prepare (double sampleRate) noexcept
{
    // One-pole coefficients. At 48 kHz the 5 ms attack gives exp(-1/240), about 0.9958.
    attackCoef = std::exp (-1.0 / (0.005 * sampleRate));
    releaseCoef = std::exp (-1.0 / (0.15 * sampleRate));
    detectorCoef = std::exp (-1.0 / (0.02 * sampleRate));
    // At 48 kHz a block is 2400 samples. The max keeps the length at 1 or more for very low rates.
    blockLength = std::max (1, static_cast<int32_t> (0.05 * sampleRate));

    smoothedPower = 0.0;
    gainDb = 0.0;
    floorDb = 0.0;
    blockCount = 0;
    blockSum = 0.0;
    historyWrite = 0;
    historyFilled = 0;
    std::fill (std::begin (historyDb), std::end (historyDb), 0.0);
}

void NoiseExpander::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (rangeDb >= 0.0)
    {
        gainDb = 0.0;
        return;
    }

    const int n = std::min (numChannels, 2);

    for (int i = 0; i < numSamples; ++i)
    {
        double p = 0.0;
        for (int c = 0; c < n; ++c)
        {
            const auto x = static_cast<double> (channels[c][i]);
            p = std::max (p, x * x);
        }

        ++blockCount;
        smoothedPower = (1.0 - detectorCoef) * p + detectorCoef * smoothedPower;
        blockSum += p;

        if (blockCount >= blockLength)
        {
            // 1e-20 keeps digital silence finite: -200 dB.
            historyDb[historyWrite] = 10.0 * std::log10 (blockSum / blockLength + 1e-20);
            blockSum = 0.0;
            blockCount = 0;
            historyWrite = (historyWrite + 1) % historySize;
            historyFilled = std::min (historyFilled + 1, historySize);
            // The minimum is taken over the filled entries only, so the zeros left by prepare
            // never count as a floor.
            floorDb = *std::min_element (historyDb, historyDb + historyFilled);
        }

        double target = 0.0;
        if (historyFilled >= 1)
        {
            const auto level = 10.0 * std::log10 (smoothedPower + 1e-20);
            const auto threshold = floorDb + thresholdAboveFloorDb;
            if (threshold > level)
                target = std::max (level - threshold, rangeDb);
        }

        // A rising gain (recovery) uses the 5 ms coefficient, and a falling gain uses the 150 ms
        // one.
        const auto coef = target > gainDb ? attackCoef : releaseCoef;
        gainDb = (1.0 - coef) * target + coef * gainDb;

        const auto gain = static_cast<float> (std::pow (10.0, gainDb / 20.0));
        for (int c = 0; c < n; ++c)
            channels[c][i] *= gain;
    }
}
