#include "engine/Biquad.h"
#include "engine/BiquadCoefficients.h"
#include "tests/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numbers>
#include <vector>

// The designs are checked against their analogue prototypes mapped through the bilinear
// transform (prewarped at the design frequency), not against the code's own formulas:
// an analogue frequency response is a different computation from a digital biquad.
namespace
{
// Analogue frequency, normalised to the design frequency, that the bilinear transform
// maps onto digital frequency f.
double warpedOmega (double sampleRate, double frequencyHz, double designHz)
{
    return std::tan (std::numbers::pi * frequencyHz / sampleRate) / std::tan (std::numbers::pi * designHz / sampleRate);
}

// H(s) = (s^2 + s A/Q + 1) / (s^2 + s/(A Q) + 1), A = 10^(gain/40).
double analoguePeakingDb (double omega, double q, double gainDb)
{
    const double a = std::pow (10.0, gainDb / 40.0);
    const double re = 1.0 - omega * omega;
    const double num = re * re + std::pow (omega * a / q, 2.0);
    const double den = re * re + std::pow (omega / (a * q), 2.0);
    return 10.0 * std::log10 (num / den);
}

// H(s) = s^2 / (s^2 + s/Q + 1).
double analogueHighPassDb (double omega, double q)
{
    const double re = 1.0 - omega * omega;
    return 10.0 * std::log10 (std::pow (omega, 4.0) / (re * re + std::pow (omega / q, 2.0)));
}

std::vector<double> logGrid (double lowHz, double highHz, int points)
{
    std::vector<double> grid;
    for (int i = 0; i < points; ++i)
        grid.push_back (lowHz * std::pow (highHz / lowHz, i / (points - 1.0)));
    return grid;
}

Biquad sectionFrom (const BiquadCoefficients& c)
{
    Biquad b;
    b.setCoefficients (c);
    return b;
}

struct PeakingCase
{
    double sampleRate, frequencyHz, q, gainDb;
};

const PeakingCase peakingCases[] = {
    { 48000.0, 1000.0, 30.0, -12.0 },
    { 48000.0, 1000.0, 20.0, -18.0 },
    { 48000.0, 80.0, 0.7, 6.0 },
    { 44100.0, 10000.0, 5.0, -30.0 },
    { 96000.0, 250.0, 60.0, -3.0 },
    { 44100.0, 19000.0, 8.0, -24.0 },
    { 48000.0, 3000.0, 30.0, 0.0 },
};
} // namespace

TEST (BiquadDesign, PeakingResponseAtItsCentreIsItsGain)
{
    for (const auto& p : peakingCases)
    {
        const auto c = makePeakingEq (p.sampleRate, p.frequencyHz, p.q, p.gainDb);
        EXPECT_NEAR (biquadMagnitudeDb (c, p.sampleRate, p.frequencyHz), p.gainDb, 1e-9)
            << "peaking " << p.frequencyHz << " Hz, Q " << p.q << ", " << p.gainDb << " dB at " << p.sampleRate << " Hz";
    }
}

TEST (BiquadDesign, PeakingFollowsItsAnaloguePrototypeAndIsFlatAtDcAndNyquist)
{
    for (const auto& p : peakingCases)
    {
        const auto c = makePeakingEq (p.sampleRate, p.frequencyHz, p.q, p.gainDb);

        for (const double f : logGrid (20.0, 0.49 * p.sampleRate, 80))
        {
            const double expected = analoguePeakingDb (warpedOmega (p.sampleRate, f, p.frequencyHz), p.q, p.gainDb);
            EXPECT_NEAR (biquadMagnitudeDb (c, p.sampleRate, f), expected, 1e-6)
                << "peaking " << p.frequencyHz << " Hz, Q " << p.q << ", " << p.gainDb << " dB, at " << f << " Hz";
        }

        // A peaking section leaves DC and Nyquist alone whatever its gain.
        EXPECT_NEAR (biquadMagnitudeDb (c, p.sampleRate, 0.0), 0.0, 1e-9) << "DC, peaking at " << p.frequencyHz;
        EXPECT_NEAR (biquadMagnitudeDb (c, p.sampleRate, 0.5 * p.sampleRate), 0.0, 1e-9) << "Nyquist, peaking at " << p.frequencyHz;
    }
}

// A peaking section is built for centres up to 0.45 x the rate; beyond, and for arguments
// no section can be built from, the result is the identity, so whatever a notch slot
// holds its section is stable and finite. A section is stable when its poles lie inside
// the unit circle: |a2| < 1 and |a1| < 1 + a2.
TEST (BiquadDesign, PeakingSectionIsBuiltUpToTheBoundAndIsTheIdentityBeyond)
{
    const auto isIdentity = [] (const BiquadCoefficients& c)
    { return c.b0 == 1.0 && c.b1 == 0.0 && c.b2 == 0.0 && c.a1 == 0.0 && c.a2 == 0.0; };
    const auto isStable = [] (const BiquadCoefficients& c)
    { return std::abs (c.a2) < 1.0 && std::abs (c.a1) < 1.0 + c.a2; };

    for (const double rate : { 8000.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 96000.0 })
    {
        const double bound = 0.45 * rate;
        EXPECT_TRUE (canDesignPeakingEq (rate, bound)) << rate;
        EXPECT_FALSE (canDesignPeakingEq (rate, std::nextafter (bound, 2.0 * bound))) << rate;

        // At and just below the bound: a real notch, stable, its gain at its centre.
        for (const double f : { bound, std::nextafter (bound, 0.0), 0.99 * bound, 1.0 })
        {
            for (const double q : { 1.0, 20.0, 100.0 })
            {
                const auto c = makePeakingEq (rate, f, q, -18.0);
                const auto label = ::testing::Message() << f << " Hz, Q " << q << " at " << rate << " Hz";
                EXPECT_FALSE (isIdentity (c)) << label;
                EXPECT_TRUE (isStable (c)) << label << ": a1 " << c.a1 << ", a2 " << c.a2;
                EXPECT_NEAR (biquadMagnitudeDb (c, rate, f), -18.0, 1e-6) << label;
            }
        }

        // Above it, up to and past Nyquist (where sin(w0) <= 0 would give a2 >= 1), and at
        // 0 Hz or below: the identity.
        for (const double f : { std::nextafter (bound, 2.0 * bound), 1.001 * bound, 0.49 * rate, 0.5 * rate,
                                0.51 * rate, 0.75 * rate, rate, 1.4 * rate, 0.0, -1000.0 })
        {
            for (const double gainDb : { -30.0, -6.0, 6.0 })
                EXPECT_TRUE (isIdentity (makePeakingEq (rate, f, 20.0, gainDb))) << f << " Hz, " << gainDb << " dB at " << rate << " Hz";
        }
    }

    // Arguments no section can be built from.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double bad[][4] = {
        { 48000.0, 1000.0, 0.0, -12.0 }, { 48000.0, 1000.0, -20.0, -12.0 }, { 48000.0, 1000.0, nan, -12.0 },
        { 48000.0, 1000.0, 1e-320, -12.0 }, { 48000.0, 1000.0, 20.0, nan }, { 48000.0, 1000.0, 20.0, -inf },
        { 48000.0, nan, 20.0, -12.0 }, { 48000.0, inf, 20.0, -12.0 }, { 0.0, 1000.0, 20.0, -12.0 },
        { -48000.0, 1000.0, 20.0, -12.0 }, { nan, 1000.0, 20.0, -12.0 }, { inf, 1000.0, 20.0, -12.0 },
    };
    for (const auto& a : bad)
        EXPECT_TRUE (isIdentity (makePeakingEq (a[0], a[1], a[2], a[3])))
            << "rate " << a[0] << ", " << a[1] << " Hz, Q " << a[2] << ", " << a[3] << " dB";
}

TEST (BiquadDesign, HighPassIsAboutMinus3DbAtItsCutoffAndFollowsItsPrototype)
{
    const auto c = makeHighPass (48000.0, 80.0, 0.7071);
    // A second-order high-pass is Q below its passband at its cutoff: 20 log10 0.7071.
    EXPECT_NEAR (biquadMagnitudeDb (c, 48000.0, 80.0), 20.0 * std::log10 (0.7071), 1e-9);
    EXPECT_NEAR (biquadMagnitudeDb (c, 48000.0, 80.0), -3.0, 0.02);

    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto hp = makeHighPass (sampleRate, 80.0, 0.7071);
        for (const double f : logGrid (5.0, 0.49 * sampleRate, 80))
        {
            const double expected = analogueHighPassDb (warpedOmega (sampleRate, f, 80.0), 0.7071);
            EXPECT_NEAR (biquadMagnitudeDb (hp, sampleRate, f), expected, 1e-6)
                << "high-pass at " << sampleRate << " Hz, " << f << " Hz";
        }
        EXPECT_NEAR (biquadMagnitudeDb (hp, sampleRate, 0.5 * sampleRate), 0.0, 1e-9) << "Nyquist at " << sampleRate;
        EXPECT_EQ (biquadMagnitudeDb (hp, sampleRate, 0.0), -std::numeric_limits<double>::infinity())
            << "a high-pass has an exact zero at DC and no floor is applied";
    }
}

TEST (BiquadDesign, IdentitySectionIsZeroDbEverywhere)
{
    const BiquadCoefficients identity;
    for (const double sampleRate : { 44100.0, 48000.0 })
        for (const double f : logGrid (1.0, 0.5 * sampleRate, 60))
            EXPECT_EQ (biquadMagnitudeDb (identity, sampleRate, f), 0.0) << f << " Hz at " << sampleRate;

    // The default section is the identity: samples pass bit for bit.
    Biquad section;
    auto x = testsignals::whiteNoise (1.0, 1000, 11);
    const auto original = x;
    section.process (x.data(), static_cast<int> (x.size()));
    EXPECT_EQ (x, original);
}

TEST (BiquadDesign, ZeroNumeratorGivesMinusInfinity)
{
    BiquadCoefficients silent;
    silent.b0 = 0.0;
    EXPECT_EQ (biquadMagnitudeDb (silent, 48000.0, 1000.0), -std::numeric_limits<double>::infinity());
}

// The transposed direct form must compute the textbook difference equation
// y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2], with the state carried
// across calls of any length.
TEST (BiquadRecurrence, MatchesTheDirectDifferenceEquationOnRandomInput)
{
    struct Case
    {
        const char* name;
        BiquadCoefficients c;
    };

    BiquadCoefficients handMade;
    handMade.b0 = 0.3; handMade.b1 = -0.2; handMade.b2 = 0.1; handMade.a1 = -1.2; handMade.a2 = 0.5;

    const Case cases[] = {
        { "deep narrow cut", makePeakingEq (48000.0, 1000.0, 30.0, -30.0) },
        { "80 Hz high-pass", makeHighPass (48000.0, 80.0, 0.7071) },
        { "broad boost", makePeakingEq (44100.0, 5000.0, 2.0, 9.0) },
        { "hand-made section", handMade },
    };

    const int blockSizes[] = { 1, 7, 16, 64, 3, 511, 1000, 2 };

    for (const auto& tc : cases)
    {
        const auto input = testsignals::whiteNoise (0.8, 8192, 1234);
        auto output = input;

        auto section = sectionFrom (tc.c);
        int pos = 0;
        for (int k = 0; pos < static_cast<int> (output.size()); ++k)
        {
            const int n = std::min (blockSizes[k % std::size (blockSizes)], static_cast<int> (output.size()) - pos);
            section.process (output.data() + pos, n);
            pos += n;
        }

        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        for (size_t n = 0; n < input.size(); ++n)
        {
            const double x = input[n];
            const double y = tc.c.b0 * x + tc.c.b1 * x1 + tc.c.b2 * x2 - tc.c.a1 * y1 - tc.c.a2 * y2;
            x2 = x1; x1 = x; y2 = y1; y1 = y;

            // The section rounds its output to float once: within one float step of y.
            const double error = std::abs (output[n] - y);
            ASSERT_LE (error, std::ldexp (std::abs (y), -23) + 1e-12)
                << tc.name << ": sample " << n << " gave " << output[n] << ", difference equation " << y;
        }
    }
}

// biquadMagnitudeDb must predict what the section really does to a sine once it has
// settled. Measured over whole cycles (one second holds a whole number of cycles of
// every integer frequency).
TEST (BiquadRecurrence, MeasuredSineResponseMatchesBiquadMagnitudeDb)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        BiquadCoefficients c;
        double frequencyHz;
    };

    const auto notch = makePeakingEq (48000.0, 1000.0, 20.0, -18.0);
    const auto highPass = makeHighPass (48000.0, 80.0, 0.7071);
    const auto boost = makePeakingEq (44100.0, 300.0, 1.0, 6.0);

    const Case cases[] = {
        { "notch centre", 48000.0, notch, 1000.0 },
        { "notch flank", 48000.0, notch, 980.0 },
        { "notch flank", 48000.0, notch, 1030.0 },
        { "notch octave above", 48000.0, notch, 2000.0 },
        { "high-pass stopband", 48000.0, highPass, 20.0 },
        { "high-pass below cutoff", 48000.0, highPass, 40.0 },
        { "high-pass cutoff", 48000.0, highPass, 80.0 },
        { "high-pass passband", 48000.0, highPass, 1000.0 },
        { "boost centre", 44100.0, boost, 300.0 },
        { "boost far above", 44100.0, boost, 5000.0 },
    };

    for (const auto& tc : cases)
    {
        const int settle = static_cast<int> (tc.sampleRate);
        const int measure = static_cast<int> (tc.sampleRate);
        auto signal = testsignals::sine (tc.frequencyHz, 0.5, settle + measure, tc.sampleRate);
        const double inputDb = testsignals::rmsDb (signal.data() + settle, measure);

        auto section = sectionFrom (tc.c);
        section.process (signal.data(), static_cast<int> (signal.size()));

        const double measuredDb = testsignals::rmsDb (signal.data() + settle, measure) - inputDb;
        const double predictedDb = biquadMagnitudeDb (tc.c, tc.sampleRate, tc.frequencyHz);
        EXPECT_NEAR (measuredDb, predictedDb, 0.01)
            << tc.name << " at " << tc.frequencyHz << " Hz: measured " << measuredDb << " dB, predicted " << predictedDb;
    }
}
