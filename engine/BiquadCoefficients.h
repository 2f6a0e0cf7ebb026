#pragma once

/** Second-order section coefficients with a0 normalised to 1:
    H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2). */
struct BiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

/** Highest centre frequency of a peaking section, as a fraction of the sample rate.
    Converters pass little above it (their anti-alias filters' pass band ends about
    there), so no ring builds up there; nearer Nyquist the bilinear warping crushes a
    narrow notch, and at Nyquist and above sin(w0) <= 0 makes the section unstable.
    From 44.1 kHz up it lies above 19.8 kHz, far above any ring the detector reports. */
inline constexpr double peakingEqHighestFraction = 0.45;

/** Whether a peaking section centred here can be built at this rate: above 0 Hz and at
    most 0.45 x the rate. Any thread. */
bool canDesignPeakingEq (double sampleRate, double frequencyHz) noexcept;

/** Cookbook peaking equaliser; 0 dB gives the identity. Any section it cannot build safely
    (a centre the rate cannot carry, a Q that is not positive, a value that is not finite)
    is the identity too, so the result is always stable and finite. */
BiquadCoefficients makePeakingEq (double sampleRate, double frequencyHz, double q, double gainDb) noexcept;

/** Cookbook second-order high-pass. */
BiquadCoefficients makeHighPass (double sampleRate, double frequencyHz, double q) noexcept;

/** Magnitude response in dB at one frequency; an exact zero gives -infinity. */
double biquadMagnitudeDb (const BiquadCoefficients& coefficients, double sampleRate, double frequencyHz) noexcept;
