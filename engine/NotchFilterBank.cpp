#include "NotchFilterBank.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
#endif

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

namespace
{
// One slot's two sections over the same samples, both channels at once. The two
// recurrences are independent; side by side (as the two lanes of a vector where the
// processor has them) they cost little more than one. Each lane computes exactly what
// the section's own scalar recurrence computes, with its own coefficients and state,
// and rounds to float the same way, so the results are bit for bit the same.
void processStereo (Biquad& left, Biquad& right, float* l, float* r, int numSamples) noexcept
{
#if defined(__SSE2__) || defined(_M_X64)
    const auto b0 = _mm_set_pd (right.b0, left.b0), b1 = _mm_set_pd (right.b1, left.b1), b2 = _mm_set_pd (right.b2, left.b2);
    const auto a1 = _mm_set_pd (right.a1, left.a1), a2 = _mm_set_pd (right.a2, left.a2);
    auto s1 = _mm_set_pd (right.s1, left.s1), s2 = _mm_set_pd (right.s2, left.s2);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = _mm_cvtps_pd (_mm_unpacklo_ps (_mm_load_ss (l + i), _mm_load_ss (r + i)));
        const auto y = _mm_add_pd (_mm_mul_pd (b0, x), s1);
        s1 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (b1, x), _mm_mul_pd (a1, y)), s2);
        s2 = _mm_sub_pd (_mm_mul_pd (b2, x), _mm_mul_pd (a2, y));
        const auto rounded = _mm_cvtpd_ps (y);
        _mm_store_ss (l + i, rounded);
        _mm_store_ss (r + i, _mm_shuffle_ps (rounded, rounded, 1));
    }

    left.s1 = _mm_cvtsd_f64 (s1);
    left.s2 = _mm_cvtsd_f64 (s2);
    right.s1 = _mm_cvtsd_f64 (_mm_unpackhi_pd (s1, s1));
    right.s2 = _mm_cvtsd_f64 (_mm_unpackhi_pd (s2, s2));
#else
    left.process (l, numSamples);
    right.process (r, numSamples);
#endif
}
} // namespace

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
            // A notch above the band this rate carries is kept by the slot manager but not
            // applied: its gain goes (ramped) to 0 dB, where the section passes the signal.
            const bool applied = slot.active && canDesignPeakingEq (sampleRate, slot.targetFrequencyHz);
            const double goal = (retune || ! applied) ? 0.0 : slot.targetGainDb;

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

            if (n == 2)
                processStereo (slot.biquads[0], slot.biquads[1], channels[0] + start, channels[1] + start, length);
            else if (n == 1)
                slot.biquads[0].process (channels[0] + start, length);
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
