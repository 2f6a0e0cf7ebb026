#include "NotchFilterBank.h"

#include <algorithm>
#include <cmath>

void NotchFilterBank::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    rampStep = rampDbPer10Ms / (0.01 * sampleRate);

    for (auto& slot : slots)
        slot = NotchFilterSlot {};
}

void NotchFilterBank::applyCommand (const NotchCommand& command) noexcept
{
    if (command.slot < 0 || command.slot >= numNotchSlots)
        return;

    auto& slot = slots[command.slot];

    if (command.active)
    {
        slot.active = true;
        slot.targetFrequencyHz = command.frequencyHz;
        slot.targetQ = command.q;
        // A boost or a NaN gain is applied as 0 dB: the bank only cuts.
        slot.targetGainDb = command.gainDb < 0.0 ? command.gainDb : 0.0;
    }
    else
    {
        slot.active = false;
        slot.targetGainDb = 0.0;
    }
}

void NotchFilterBank::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    const int n = std::min (numChannels, 2);

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int length = std::min (chunkSize, numSamples - start);
        const double step = rampStep * length;

        for (auto& slot : slots)
        {
            const bool retune = std::abs (slot.targetFrequencyHz - slot.frequencyHz) > retuneFrequencyHz
                             || std::abs (slot.targetQ - slot.q) > retuneQ;
            const double goal = (retune || ! slot.active) ? 0.0 : slot.targetGainDb;

            const double previousGain = slot.gainDb;
            slot.gainDb += std::clamp (goal - slot.gainDb, -step, step);

            bool redesign = slot.gainDb != previousGain;

            if (retune && slot.gainDb > jumpBelowDb)
            {
                slot.frequencyHz = slot.targetFrequencyHz;
                slot.q = slot.targetQ;
                slot.gainDb = 0.0;
                redesign = true;
            }

            if (redesign)
            {
                const auto coefficients = makePeakingEq (sampleRate, slot.frequencyHz, slot.q, slot.gainDb);
                slot.biquads[0].setCoefficients (coefficients);
                slot.biquads[1].setCoefficients (coefficients);
            }

            for (int c = 0; c < n; ++c)
                slot.biquads[c].process (channels[c] + start, length);
        }
    }

    bool foundNonFinite = false;
    for (int c = 0; c < n; ++c)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            if (! std::isfinite (channels[c][i]))
            {
                channels[c][i] = 0.0f;
                foundNonFinite = true;
            }
        }
    }

    if (foundNonFinite)
        for (auto& slot : slots)
            for (auto& biquad : slot.biquads)
                biquad.resetState();
}
