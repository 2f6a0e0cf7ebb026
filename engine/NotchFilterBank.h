#pragma once

#include "Biquad.h"
#include "EngineRecords.h"

/** One notch of the bank: where the commands want it, where it is, and its sections. */
struct NotchFilterSlot
{
    bool active = false;
    double targetFrequencyHz = 1000.0;
    double targetQ = 30.0;
    double targetGainDb = 0.0;   // 0 or negative
    double frequencyHz = 1000.0; // the values the coefficients are designed from
    double q = 30.0;
    double gainDb = 0.0;         // the ramped gain
    Biquad biquads[2];           // same coefficients, one state per channel
};

/**
    The 24 notch filters in series, on up to two channels. Follows NotchCommands without
    clicks: gains ramp at 24 dB per 10 ms, a notch that must move first ramps up to
    0 dB, jumps while inaudible and ramps down again, and coefficients are redesigned
    only when something changed. A notch above the band the rate carries is not applied:
    its gain ramps to 0 dB and stays there. Holds no lock and allocates nothing.
*/
class NotchFilterBank
{
public:
    static constexpr int chunkSize = 16;
    static constexpr double rampDbPer10Ms = 24.0;
    static constexpr double retuneFrequencyHz = 0.5; // larger moves need the 0 dB jump
    static constexpr double retuneQ = 0.01;
    static constexpr double jumpBelowDb = -0.01;     // a notch jumps only when inaudible

    NotchFilterBank() noexcept { prepare (48000.0); }

    /** Message thread, audio callback stopped: every slot back to idle at 1000 Hz. */
    void prepare (double sampleRate) noexcept;

    /** Audio thread (or prepare time): sets one slot's targets; process moves there. */
    void applyCommand (const NotchCommand& command) noexcept;

    /** Audio thread: filters the first two channels in place. Non-finite output
        samples become 0 and clear every filter state. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    double sampleRate = 48000.0;
    double rampStep = 0.05;  // dB per sample
    NotchFilterSlot slots[numNotchSlots];
};
