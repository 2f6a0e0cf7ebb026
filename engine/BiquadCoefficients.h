#pragma once

/** Second-order section coefficients with a0 normalised to 1:
    H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2). */
struct BiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

/** Cookbook peaking equaliser; 0 dB gives the identity. Arguments are not validated. */
BiquadCoefficients makePeakingEq (double sampleRate, double frequencyHz, double q, double gainDb) noexcept;

/** Cookbook second-order high-pass. */
BiquadCoefficients makeHighPass (double sampleRate, double frequencyHz, double q) noexcept;

/** Magnitude response in dB at one frequency; an exact zero gives -infinity. */
double biquadMagnitudeDb (const BiquadCoefficients& coefficients, double sampleRate, double frequencyHz) noexcept;
