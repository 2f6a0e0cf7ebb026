/*
 * Builds second-order section coefficients from the cookbook formulas, dividing every term by a0
 * so the stored a0 is 1, and evaluates a section's magnitude response at one frequency. The
 * peaking design checks its inputs before building and its outputs after, and returns the default
 * identity section when either check fails.
 */
#include "BiquadCoefficients.h"

#include <cmath>
#include <complex>
#include <numbers>

bool canDesignPeakingEq (double sampleRate, double frequencyHz) noexcept
{
    return std::isfinite (sampleRate) && sampleRate > 0.0 && std::isfinite (frequencyHz)
        && frequencyHz > 0.0 && frequencyHz <= peakingEqHighestFraction * sampleRate;
}

BiquadCoefficients makePeakingEq (double sampleRate, double frequencyHz, double q, double gainDb) noexcept
{
    if (! canDesignPeakingEq (sampleRate, frequencyHz) || ! std::isfinite (q) || q <= 0.0 || ! std::isfinite (gainDb))
        return {};

    // A is the square root of the linear gain, so the centre gain A·A equals gainDb. At 0 dB A is
    // 1, the numerator matches the denominator term for term, and the section is the identity.
    const auto A = std::pow (10.0, gainDb / 40.0);
    // Normalised angular frequency: a 1 kHz centre at 48 kHz gives w0 ≈ 0.131 rad.
    const auto w0 = 2.0 * std::numbers::pi * frequencyHz / sampleRate;
    const auto alpha = std::sin (w0) / (2.0 * q);
    const auto cosW0 = std::cos (w0);
    const auto a0 = 1.0 + alpha / A;

    BiquadCoefficients c;
    c.b0 = (1.0 + alpha * A) / a0;
    c.b1 = -2.0 * cosW0 / a0;
    c.b2 = (1.0 - alpha * A) / a0;
    c.a1 = -2.0 * cosW0 / a0;
    c.a2 = (1.0 - alpha / A) / a0;

    // A Q or a gain so extreme that the arithmetic overflows leaves nothing to filter with.
    if (! (std::isfinite (c.b0) && std::isfinite (c.b1) && std::isfinite (c.b2) && std::isfinite (c.a1) && std::isfinite (c.a2)))
        return {};

    return c;
}

BiquadCoefficients makeHighPass (double sampleRate, double frequencyHz, double q) noexcept
{
    // At DC cosW0 is 1, so b0 = 1/a0, b1 = -2/a0 and b2 = 1/a0. These sum to 0, which blocks DC.
    const auto w0 = 2.0 * std::numbers::pi * frequencyHz / sampleRate;
    const auto alpha = std::sin (w0) / (2.0 * q);
    const auto cosW0 = std::cos (w0);
    const auto a0 = 1.0 + alpha;

    BiquadCoefficients c;
    c.b0 = (1.0 + cosW0) / 2.0 / a0;
    c.b1 = -(1.0 + cosW0) / a0;
    c.b2 = c.b0;
    c.a1 = -2.0 * cosW0 / a0;
    c.a2 = (1.0 - alpha) / a0;
    return c;
}

double biquadMagnitudeDb (const BiquadCoefficients& c, double sampleRate, double frequencyHz) noexcept
{
    // Evaluates H on the unit circle: z^-1 and z^-2 become unit phasors at -w and -2w, and the
    // modulus of the complex ratio is turned into dB.
    const auto w = 2.0 * std::numbers::pi * frequencyHz / sampleRate;
    const auto z1 = std::polar (1.0, -w);
    const auto z2 = std::polar (1.0, -2.0 * w);
    const auto numerator = c.b0 + c.b1 * z1 + c.b2 * z2;
    const auto denominator = 1.0 + c.a1 * z1 + c.a2 * z2;
    const auto h = numerator / denominator;
    return 20.0 * std::log10 (std::hypot (h.real(), h.imag()));
}
