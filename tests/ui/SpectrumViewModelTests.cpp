/*
 * Tests SpectrumView's model: plot margins, the mapping of frequency to x on a log axis from 20 Hz
 * to the sample rate's top frequency, the two level axes, and how update turns a spectrum into one
 * live and one peak-hold value per plot column. It also covers the summed filter response of the
 * active slots, label lane placement, the hover readout text and box, and click handling in
 * compact view. Tests that depend on a sample rate or on slots pass them through the snapshot
 * given to update.
 */
#include "SpectrumViewTestSupport.h"

#include "engine/BiquadCoefficients.h"
#include "ui/SpectrumView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace spectrumtest;

namespace
{
// Used both as a sample rate and as a bin width, each expected to be treated as unusable.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// A full view of 1000 x 560 has its plot at (40, 46, 916, 478); a compact one of
// 568 x 150 at (14, 10, 540, 130).
struct SpectrumFullView : ::testing::Test
{
    SpectrumFullView() { view.setSize (1000, 560); }
    SpectrumView view;
};

struct SpectrumCompactView : ::testing::Test
{
    SpectrumCompactView()
    {
        view.compact = true;
        view.setSize (568, 150);
    }
    SpectrumView view;
};

// Where a frequency lies on a logarithmic axis from 20 Hz to topHz over the plot width.
double expectedX (double plotX, double plotWidth, double frequencyHz, double topHz)
{
    // Example: 200 Hz with a 20 kHz top gives log 10 / log 1000, a third of the width, so 40 +
    // 305.3 on the full plot.
    return plotX + std::log (frequencyHz / 20.0) / std::log (topHz / 20.0) * plotWidth;
}
} // namespace

TEST_F (SpectrumFullView, PlotAreaKeepsItsMarginsAndNeverGoesNegative)
{
    // The full plot leaves 40 px left, 44 right, 46 top and 36 bottom; at 50 x 60 the size would
    // go negative, so it is held at zero while the origin stays.
    EXPECT_EQ (view.getPlotArea(), juce::Rectangle<float> (40.0f, 46.0f, 916.0f, 478.0f));
    view.setSize (50, 60);
    EXPECT_EQ (view.getPlotArea(), juce::Rectangle<float> (40.0f, 46.0f, 0.0f, 0.0f));
}

TEST_F (SpectrumCompactView, PlotAreaKeepsItsMarginsAndNeverGoesNegative)
{
    // Compact margins are 14 px on each side and 10 px top and bottom.
    EXPECT_EQ (view.getPlotArea(), juce::Rectangle<float> (14.0f, 10.0f, 540.0f, 130.0f));
    view.setSize (20, 10);
    EXPECT_EQ (view.getPlotArea(), juce::Rectangle<float> (14.0f, 10.0f, 0.0f, 0.0f));
}

TEST_F (SpectrumFullView, MapsFrequencyToXFrom20HzToTheTopFrequencyOfTheSampleRate)
{
    struct Case
    {
        double sampleRate, frequencyHz, x;
    };
    // Anything below 20 Hz, including 0, lands on the left edge; 20 x sqrt 800 is the geometric
    // middle of 20 Hz to 16 kHz, hence the plot's centre, 498.
    const Case cases[] = {
        // 48 kHz: 20 Hz to 20 kHz, three decades over 916 pixels.
        { 48000.0, 20000.0, 956.0 },
        { 48000.0, 200.0, 40.0 + 916.0 / 3.0 },
        { 48000.0, 2000.0, 40.0 + 916.0 * 2.0 / 3.0 },
        { 48000.0, 20.0, 40.0 },
        { 48000.0, 10.0, 40.0 },
        { 48000.0, 0.0, 40.0 },
        // 32 kHz: the axis ends at 16 kHz; above it lies right of the plot.
        { 32000.0, 16000.0, 956.0 },
        { 32000.0, 20.0 * std::sqrt (800.0), 498.0 },
        { 32000.0, 20000.0, expectedX (40.0, 916.0, 20000.0, 16000.0) },
        // 96 kHz still stops at 20 kHz.
        { 96000.0, 20000.0, 956.0 },
        // An unusable rate counts as 48 kHz.
        { 0.0, 200.0, 40.0 + 916.0 / 3.0 },
        { -44100.0, 20000.0, 956.0 },
        { notANumber, 2000.0, 40.0 + 916.0 * 2.0 / 3.0 },
        { std::numeric_limits<double>::infinity(), 20000.0, 956.0 },
    };

    for (const auto& c : cases)
    {
        // A null spectrum with bin width 0 leaves the curves alone and only passes the snapshot,
        // which carries the rate.
        view.update (nullptr, 0.0, snapshotWith (c.sampleRate));
        EXPECT_NEAR (view.frequencyToX (c.frequencyHz), c.x, 1.0e-3) << c.frequencyHz << " Hz at " << c.sampleRate << " Hz";
    }

    view.update (nullptr, 0.0, snapshotWith (32000.0));
    // Frequencies past the top frequency map right of the plot.
    EXPECT_GT (view.frequencyToX (16001.0), 956.0f) << "no clamp at the top";
    EXPECT_EQ (view.getSampleRate(), 32000.0);
    view.update (nullptr, 0.0, snapshotWith (0.0));
    // getSampleRate reports the rate in use, so an unusable one reads back as 48 kHz.
    EXPECT_EQ (view.getSampleRate(), 48000.0);
}

TEST_F (SpectrumFullView, MapsXBackToFrequencyAtBothEdgesAndTheMiddle)
{
    struct Case
    {
        double sampleRate;
        float x;
        double frequencyHz;
    };
    // At 22050 Hz the top frequency is half the rate, 11025 Hz.
    const Case cases[] = {
        { 48000.0, 40.0f, 20.0 },
        { 48000.0, 956.0f, 20000.0 },
        { 48000.0, 498.0f, 20.0 * std::sqrt (1000.0) },
        { 32000.0, 40.0f, 20.0 },
        { 32000.0, 956.0f, 16000.0 },
        { 22050.0, 956.0f, 11025.0 },
    };

    for (const auto& c : cases)
    {
        view.update (nullptr, 0.0, snapshotWith (c.sampleRate));
        // The tolerance is relative, one part per million of the expected frequency.
        EXPECT_NEAR (view.xToFrequency (c.x), c.frequencyHz, c.frequencyHz * 1.0e-6) << "x " << c.x << " at " << c.sampleRate;
    }
}

TEST_F (SpectrumCompactView, MapsFrequencyOverItsOwnPlotArea)
{
    EXPECT_NEAR (view.frequencyToX (20.0), 14.0f, 1.0e-4);
    // 200 Hz sits a third of the 540 px compact width, 180 px, past the left edge.
    EXPECT_NEAR (view.frequencyToX (200.0), 14.0f + 180.0f, 1.0e-3);
    EXPECT_NEAR (view.frequencyToX (20000.0), 554.0f, 1.0e-3);
    // Spectrum 0 dB is the compact plot's top edge.
    EXPECT_NEAR (view.spectrumDbToY (0.0f), 10.0f, 1.0e-4);
    EXPECT_NEAR (view.filterDbToY (0.0), 20.0f, 1.0e-4) << "0 dB lies 3/39 of 130 below the top";
}

TEST_F (SpectrumFullView, MapsLevelsOnBothAxesAndClampsAtTheEdges)
{
    struct Case
    {
        float db;
        float y;
    };
    // The spectrum axis runs from 0 dB at the top to -100 at the bottom, so -50 is 46 + 239 = 285;
    // values beyond either end go to that edge, and not a number goes to the bottom.
    const Case spectrumCases[] = {
        { 5.0f, 46.0f }, { 0.0f, 46.0f }, { -50.0f, 285.0f }, { -100.0f, 524.0f }, { -130.0f, 524.0f },
        { std::numeric_limits<float>::quiet_NaN(), 524.0f },
    };
    for (const auto& c : spectrumCases)
        EXPECT_NEAR (view.spectrumDbToY (c.db), c.y, 1.0e-3) << "spectrum " << c.db << " dBFS";

    // The filter axis spans +3 dB at the top to -36 at the bottom, 39 dB over 478 px, clamped at
    // both ends.
    const Case filterCases[] = {
        { 3.0f, 46.0f }, { 10.0f, 46.0f },
        { 0.0f, 46.0f + 478.0f * 3.0f / 39.0f },
        { -18.0f, 524.0f - 478.0f * 18.0f / 39.0f },
        { -36.0f, 524.0f }, { -50.0f, 524.0f },
    };
    for (const auto& c : filterCases)
        EXPECT_NEAR (view.filterDbToY (c.db), c.y, 1.0e-3) << "filter " << c.db << " dB";
}

//==============================================================================
TEST_F (SpectrumFullView, LiveCurveFalls1Point2AndPeakHold0Point12PerSpectrumAndBothRiseAtOnce)
{
    const auto binHz = binHzAt (48000.0);
    const auto loud = flatSpectrum (0.0f);
    const auto quiet = flatSpectrum (-60.0f);
    const auto snapshot = snapshotWith (48000.0);

    // The first spectrum fills the curves at once, one column per plot pixel, 916 in all.
    view.update (&loud, binHz, snapshot);
    ASSERT_EQ (view.liveDb.size(), 916u);
    ASSERT_EQ (view.peakDb.size(), 916u);

    for (int step = 1; step <= 3; ++step)
    {
        // Each further update moves the live value 1.2 dB and the peak 0.12 dB down towards a
        // quieter input; after three, -3.6 and -0.36.
        view.update (&quiet, binHz, snapshot);
        for (size_t column = 0; column < view.liveDb.size(); ++column)
        {
            ASSERT_NEAR (view.liveDb[column], -1.2f * static_cast<float> (step), 1.0e-4) << "step " << step << " column " << column;
            ASSERT_NEAR (view.peakDb[column], -0.12f * static_cast<float> (step), 1.0e-4) << "step " << step << " column " << column;
        }
    }

    // Calls without a spectrum change nothing, however many there are.
    const auto liveBefore = view.liveDb;
    for (int i = 0; i < 5; ++i)
        view.update (nullptr, binHz, snapshot);
    EXPECT_EQ (view.liveDb, liveBefore);

    const auto louder = flatSpectrum (3.0f);
    // A louder input replaces both values at once instead of easing up.
    view.update (&louder, binHz, snapshot);
    EXPECT_EQ (view.liveDb.front(), 3.0f);
    EXPECT_EQ (view.liveDb.back(), 3.0f);
    EXPECT_EQ (view.peakDb[400], 3.0f);

    // The fall ends at the new level.
    for (int i = 0; i < 60; ++i)
        view.update (&quiet, binHz, snapshot);
    // After 60 quiet updates the live curve would be at 3 - 72 but stops at the input, -60; the
    // peak is at 3 - 7.2 = -4.2.
    EXPECT_EQ (view.liveDb[400], -60.0f);
    EXPECT_NEAR (view.peakDb[400], 3.0f - 60.0f * 0.12f, 1.0e-3);
}

TEST_F (SpectrumFullView, PeakHoldKeepsFollowingWhileItIsHidden)
{
    const auto binHz = binHzAt (48000.0);
    const auto loud = flatSpectrum (-10.0f);
    const auto quiet = flatSpectrum (-70.0f);
    view.update (&loud, binHz, snapshotWith (48000.0));
    view.showPeak = false;
    view.update (&quiet, binHz, snapshotWith (48000.0));
    // The peak has fallen one step from -10 even though it is not shown.
    EXPECT_NEAR (view.peakDb[100], -10.12f, 1.0e-4);
}

TEST_F (SpectrumFullView, ClampsLevelsBeforeTheyEnterTheCurves)
{
    const auto binHz = binHzAt (48000.0);
    const auto snapshot = snapshotWith (48000.0);

    const auto hot = flatSpectrum (20.0f);
    view.update (&hot, binHz, snapshot);
    // Input above +6 dB is held at +6.
    EXPECT_EQ (view.liveDb[0], 6.0f);
    EXPECT_EQ (view.liveDb[900], 6.0f);

    // After a resize every column restarts at -100 and falls towards -110, not below.
    view.setSize (1000, 561);
    const auto silent = flatSpectrum (-150.0f);
    view.update (&silent, binHz, snapshot);
    // After the resize the new columns start at -100; input below -110 counts as -110, and 21
    // falls of 1.2 pass -110, so the curve rests there.
    EXPECT_NEAR (view.liveDb[500], -101.2f, 1.0e-4);
    EXPECT_NEAR (view.peakDb[500], -100.12f, 1.0e-4);
    for (int i = 0; i < 20; ++i)
        view.update (&silent, binHz, snapshot);
    EXPECT_EQ (view.liveDb[500], -110.0f);
    EXPECT_EQ (view.liveDb[0], -110.0f);
}

TEST_F (SpectrumFullView, RestartsAtMinus100WhenTheColumnCountChanges)
{
    const auto binHz = binHzAt (48000.0);
    const auto snapshot = snapshotWith (48000.0);
    const auto loud = flatSpectrum (0.0f);
    view.update (&loud, binHz, snapshot);
    ASSERT_EQ (view.liveDb.size(), 916u);

    view.setSize (800, 560);
    EXPECT_TRUE (view.liveDb.empty()) << "a resize empties the curves";
    EXPECT_TRUE (view.peakDb.empty());

    view.update (nullptr, binHz, snapshot);
    EXPECT_TRUE (view.liveDb.empty()) << "no spectrum, no curve";

    const auto quiet = flatSpectrum (-60.0f);
    view.update (&quiet, binHz, snapshot);
    // An 800 px wide view has 800 - 84 = 716 columns.
    ASSERT_EQ (view.liveDb.size(), 716u);
    ASSERT_EQ (view.peakDb.size(), 716u);
    EXPECT_EQ (view.liveDb[300], -60.0f) << "rises from -100, not falls from the old 0 dB";
    EXPECT_EQ (view.peakDb[300], -60.0f);

    // An owner that breaks the equal lengths gets both curves restarted, not a bad index.
    view.peakDb.resize (10);
    view.update (&quiet, binHz, snapshot);
    EXPECT_EQ (view.peakDb.size(), 716u);
    EXPECT_EQ (view.liveDb.size(), 716u);

    // Narrower than a pixel still gives one column.
    view.setSize (84, 560);
    view.update (&quiet, binHz, snapshot);
    EXPECT_EQ (view.liveDb.size(), 1u);
}

TEST_F (SpectrumFullView, NeverReadsBinZero)
{
    const auto binHz = binHzAt (48000.0);
    auto spectrum = flatSpectrum (-80.0f);
    // Bin 0 is left out of every column, so its +6 never shows.
    spectrum[0] = 6.0f;
    view.update (&spectrum, binHz, snapshotWith (48000.0));
    for (size_t column = 0; column < view.liveDb.size(); ++column)
        ASSERT_EQ (view.liveDb[column], -80.0f) << "column " << column;
}

TEST_F (SpectrumFullView, IgnoresSpectraItCannotUseButTakesTheirSlots)
{
    const auto binHz = binHzAt (48000.0);
    const auto base = liveLikeSpectrum (48000.0);
    view.update (&base, binHz, snapshotWith (48000.0));
    const auto liveBefore = view.liveDb;
    const auto peakBefore = view.peakDb;

    const std::vector<float> twoValues { 0.0f, 0.0f };
    const auto loud = flatSpectrum (0.0f);
    const std::vector<float> empty;
    struct Case
    {
        const char* name;
        const std::vector<float>* spectrum;
        double binHz;
    };
    // Spectra with fewer than three values, or a bin width that is zero, negative or not a number,
    // leave both curves as they were, while the snapshot's slots still take effect each time.
    const Case cases[] = {
        { "two values", &twoValues, binHz },
        { "no values", &empty, binHz },
        { "bin width 0", &loud, 0.0 },
        { "negative bin width", &loud, -binHz },
        { "bin width not a number", &loud, notANumber },
        { "no spectrum", nullptr, binHz },
    };

    for (const auto& c : cases)
    {
        view.update (c.spectrum, c.binHz, snapshotWith (48000.0, { notch (1000.0, -12.0, true) }));
        EXPECT_EQ (view.liveDb, liveBefore) << c.name;
        EXPECT_EQ (view.peakDb, peakBefore) << c.name;
        EXPECT_TRUE (view.getSlots()[0].active) << c.name;
        EXPECT_NEAR (view.totalResponseDb (1000.0), -12.0, 1.0e-9) << c.name;

        // Clearing the slots between cases makes each case prove that it sets slot 0 itself.
        view.update (nullptr, binHz, snapshotWith (48000.0));
        EXPECT_FALSE (view.getSlots()[0].active);
    }
}

TEST_F (SpectrumFullView, AColumnTakesTheLoudestBinItCoversAndNotANumberNeverWins)
{
    const auto binHz = binHzAt (48000.0);
    auto spectrum = flatSpectrum (-80.0f);

    // Bin 850 (9961 Hz) lies well inside one column of about six bins.
    const auto ringHz = 850.0 * binHz;
    // Bin 850's position in columns, with 916 columns over three decades; a fraction between 0.2
    // and 0.8 keeps the bin away from a column edge. Near 10 kHz a column spans about 75 Hz, about
    // six bins.
    const auto offset = 916.0 * std::log (ringHz / 20.0) / std::log (1000.0);
    const auto column = static_cast<size_t> (offset);
    ASSERT_GT (offset - std::floor (offset), 0.2);
    ASSERT_LT (offset - std::floor (offset), 0.8);

    spectrum[850] = -10.0f;
    spectrum[851] = std::numeric_limits<float>::quiet_NaN();
    spectrum[849] = std::numeric_limits<float>::quiet_NaN();
    view.update (&spectrum, binHz, snapshotWith (48000.0));

    // A column takes the loudest of its bins with not-a-number skipped, so -10 wins over its two
    // not-a-number neighbours; two columns away every bin is -80.
    EXPECT_EQ (view.liveDb[column], -10.0f);
    EXPECT_EQ (view.liveDb[column - 2], -80.0f);
    EXPECT_EQ (view.liveDb[column + 2], -80.0f);
    for (size_t i = 0; i < view.liveDb.size(); ++i)
        ASSERT_TRUE (std::isfinite (view.liveDb[i])) << "column " << i;

    // A column whose bins are all not a number keeps the empty column's level, the floor.
    auto allNan = flatSpectrum (std::numeric_limits<float>::quiet_NaN());
    view.setSize (1000, 561);
    for (int i = 0; i < 20; ++i)
        view.update (&allNan, binHz, snapshotWith (48000.0));
    // After the resize the column starts at -100 and, with no usable bin, falls 1.2 dB per update
    // to the -110 floor.
    EXPECT_EQ (view.liveDb[column], -110.0f);
}

TEST_F (SpectrumFullView, InterpolatesColumnsThatLieBetweenTwoBins)
{
    const auto binHz = binHzAt (48000.0);
    auto spectrum = flatSpectrum (-60.0f);
    spectrum[1] = -20.0f;
    spectrum[2] = -40.0f;
    view.update (&spectrum, binHz, snapshotWith (48000.0));

    // Column 0 runs from 20 Hz to 20 x 1000^(1/916) Hz, between bins 1 and 2 (11.7 Hz apart).
    const auto upperHz = 20.0 * std::pow (1000.0, 1.0 / 916.0);
    // Column 0's centre is the mean of its edges, about 20.08 Hz, near fractional bin 1.71, so
    // about 0.71 of the way from -20 to -40, roughly -34.3 dB.
    const auto centreBin = (20.0 + upperHz) / 2.0 / binHz;
    const auto t = centreBin - 1.0;
    EXPECT_NEAR (view.liveDb[0], (1.0 - t) * -20.0 + t * -40.0, 0.01);

    // A not-a-number neighbour makes an interpolated column count as -100.
    spectrum[2] = std::numeric_limits<float>::quiet_NaN();
    view.setSize (1000, 561);
    view.update (&spectrum, binHz, snapshotWith (48000.0));
    // After the resize the curve restarts at -100, and the column reads -100 as well, so nothing
    // moves.
    EXPECT_EQ (view.liveDb[0], -100.0f);
}

TEST_F (SpectrumFullView, ReadsOnlyInsideASpectrumShorterThanTheAxis)
{
    // Three bins 1 kHz apart: nearly every column lies beyond the last bin or between bins.
    const std::vector<float> shortSpectrum { 0.0f, -30.0f, -50.0f };
    // Columns past 2 kHz read the last bin, -50; the first column, below bin 1, takes bin 1's -30
    // instead of blending with bin 0.
    view.update (&shortSpectrum, 1000.0, snapshotWith (48000.0));
    EXPECT_NEAR (view.liveDb.back(), -50.0f, 1.0e-4);
    EXPECT_NEAR (view.liveDb.front(), -30.0f, 1.0e-4);
}

//==============================================================================
TEST_F (SpectrumFullView, CombinedResponseIsTheSumOfTheActiveSlotsResponses)
{
    // notch's frequency and gain become makePeakingEq's frequency and gain, and its fourth
    // argument, 20 unless given, becomes the third; notch's third argument does not change the
    // expected response.
    const auto a = notch (1000.0, -18.0, true);
    const auto b = notch (1000.0, -12.0, false, 8.0);
    const auto c = notch (4000.0, -9.0, false);
    auto inactive = notch (2000.0, -30.0, false);
    inactive.active = false;

    for (const double sampleRate : { 48000.0, 44100.0, 32000.0 })
    {
        view.update (nullptr, 0.0, snapshotWith (sampleRate, { a, inactive, b, c }));
        for (const double f : { 25.0, 300.0, 990.0, 1000.0, 1500.0, 4000.0, 9000.0, 15000.0 })
        {
            const auto expected = biquadMagnitudeDb (makePeakingEq (sampleRate, 1000.0, 20.0, -18.0), sampleRate, f)
                                + biquadMagnitudeDb (makePeakingEq (sampleRate, 1000.0, 8.0, -12.0), sampleRate, f)
                                + biquadMagnitudeDb (makePeakingEq (sampleRate, 4000.0, 20.0, -9.0), sampleRate, f);
            // Active slots add in dB, so their magnitudes multiply; the inactive slot is skipped.
            EXPECT_NEAR (view.totalResponseDb (f), expected, 1.0e-9) << f << " Hz at " << sampleRate;
        }
        // Independently of the evaluation: a peaking filter has its full gain at its centre.
        EXPECT_NEAR (view.totalResponseDb (1000.0), -30.0, 0.05) << "two slots at one frequency add";
    }

    view.update (nullptr, 0.0, snapshotWith (48000.0, { a, a }));
    // Two equal slots give twice the single response at every frequency.
    EXPECT_NEAR (view.totalResponseDb (1000.0), -36.0, 1.0e-9);
    EXPECT_NEAR (view.totalResponseDb (1100.0), 2.0 * biquadMagnitudeDb (makePeakingEq (48000.0, 1000.0, 20.0, -18.0), 48000.0, 1100.0), 1.0e-9);

    view.update (nullptr, 0.0, snapshotWith (48000.0, { inactive }));
    for (const double f : { 20.0, 2000.0, 20000.0 })
        EXPECT_EQ (view.totalResponseDb (f), 0.0) << "no active slot at " << f;
}

//==============================================================================
TEST (SpectrumLabelLanes, PlacesEachLabelInTheFirstLaneWithMoreThanTwoPixelsFree)
{
    struct Case
    {
        const char* name;
        std::vector<float> centresX;
        std::vector<int> lanes;
    };
    // The cases imply labels 34 px wide, centred on x, needing more than 2 px from the last label
    // in a lane: centres 36 apart leave exactly 2. There are three lanes; a label that fits none
    // gets -1 and blocks nothing.
    const std::vector<Case> cases = {
        { "far apart share lane 0", { 100.0f, 200.0f, 300.0f }, { 0, 0, 0 } },
        { "overlapping go down", { 100.0f, 101.0f, 102.0f }, { 0, 1, 2 } },
        { "a fourth crowded label is dropped", { 100.0f, 101.0f, 102.0f, 103.0f }, { 0, 1, 2, -1 } },
        { "an exact 2-pixel gap is not enough", { 100.0f, 136.0f }, { 0, 1 } },
        { "a little more than 2 pixels is", { 100.0f, 136.01f }, { 0, 0 } },
        { "a freed lane is used again", { 100.0f, 101.0f, 137.0f, 138.0f }, { 0, 1, 0, 1 } },
        { "a dropped label takes no lane", { 100.0f, 101.0f, 102.0f, 103.0f, 140.0f }, { 0, 1, 2, -1, 0 } },
    };

    for (const auto& c : cases)
    {
        FrequencyLabelLanes lanes;
        for (size_t i = 0; i < c.centresX.size(); ++i)
            EXPECT_EQ (lanes.place (c.centresX[i]), c.lanes[i]) << c.name << ", label " << i;
    }
}

TEST_F (SpectrumFullView, LabelsOf1000And1010HzGoToLanes0And1)
{
    view.update (nullptr, 0.0, snapshotWith (48000.0));
    FrequencyLabelLanes lanes;
    // 1000 and 1010 Hz are about 1.3 px apart, so the second overlaps; 1400 Hz is about 44.6 px
    // right of 1000, past the 36 needed.
    EXPECT_EQ (lanes.place (view.frequencyToX (1000.0)), 0);
    EXPECT_EQ (lanes.place (view.frequencyToX (1010.0)), 1);
    EXPECT_EQ (lanes.place (view.frequencyToX (1400.0)), 0) << "far enough right, back to lane 0";
}

TEST (SpectrumHoverReadout, WritesFrequencyNoteFilterAndInput)
{
    struct Case
    {
        double frequencyHz, filterDb;
        std::optional<float> inputDb;
        const char* text;
    };
    // The frequency is rounded to whole hertz, the filter response and input to one decimal, and
    // the input part is left out when there is none.
    const Case cases[] = {
        { 1000.0, -12.0, -45.3f, "1000 Hz  B5   Filtros -12.0 dB   Entrada -45.3 dBFS" },
        { 440.0, 0.0, std::nullopt, "440 Hz  A4   Filtros 0.0 dB" },
        { 19999.6, -3.26, -100.0f, "20000 Hz  D#10   Filtros -3.3 dB   Entrada -100.0 dBFS" },
        { 62.4, -0.26, 6.0f, "62 Hz  B1   Filtros -0.3 dB   Entrada 6.0 dBFS" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatHoverReadout (c.frequencyHz, c.filterDb, c.inputDb), juce::String (c.text));
}

TEST (SpectrumHoverReadout, BoxFlipsLeftOfTheMouseWhereItWouldPassThePlotsRightEdge)
{
    const juce::Rectangle<float> plot (40.0f, 46.0f, 916.0f, 478.0f);
    struct Case
    {
        float hoverX, left;
    };
    // The box starts 8 px right of the mouse and is 330 wide; if it would end past the plot's
    // right edge it moves to end 8 px left of the mouse, at hoverX - 338. Its top is 6 px below
    // the plot's.
    const Case cases[] = {
        { 40.0f, 48.0f },
        { 500.0f, 508.0f },
        { 618.0f, 626.0f },       // ends exactly at the plot's right edge
        { 618.5f, 618.5f - 338.0f },
        { 956.0f, 956.0f - 338.0f },
    };
    for (const auto& c : cases)
    {
        const auto box = hoverReadoutBounds (c.hoverX, plot);
        EXPECT_FLOAT_EQ (box.getX(), c.left) << "mouse at " << c.hoverX;
        EXPECT_EQ (box.getY(), 52.0f);
        EXPECT_EQ (box.getWidth(), 330.0f);
        EXPECT_EQ (box.getHeight(), 18.0f);
    }
}

TEST_F (SpectrumFullView, HoverReadoutAddsTheInputOnlyOverAColumnWithALiveValue)
{
    view.update (nullptr, 0.0, snapshotWith (48000.0));
    view.mouseMove (mouseEventAt (view, { 250.0f, 200.0f }));
    EXPECT_EQ (view.getHoverX(), 250.0f);
    EXPECT_FALSE (view.getHoverReadoutText().contains ("Entrada")) << "no spectrum yet";
    EXPECT_TRUE (view.getHoverReadoutText().contains ("Filtros 0.0 dB")) << view.getHoverReadoutText();

    auto spectrum = flatSpectrum (-60.0f);
    view.update (&spectrum, binHzAt (48000.0), snapshotWith (48000.0, { notch (1000.0, -18.0, true) }));
    // Column 210 lies under x 250, which is 40 + 210, so the readout takes this value as the
    // input; its frequency is 20 x 1000^(210/916), about 97 Hz.
    view.liveDb[210] = -42.34f;
    const auto text = view.getHoverReadoutText();
    const auto f = 20.0 * std::pow (1000.0, 210.0 / 916.0);
    EXPECT_EQ (text, formatHoverReadout (f, view.totalResponseDb (f), -42.34f));
    EXPECT_TRUE (text.startsWith ("97 Hz  G2   Filtros ")) << text;
    EXPECT_TRUE (text.endsWith ("   Entrada -42.3 dBFS")) << text;

    view.mouseMove (mouseEventAt (view, { 956.0f, 200.0f }));
    EXPECT_TRUE (view.getHoverReadoutText().startsWith ("20000 Hz")) << view.getHoverReadoutText();
    // x 956 falls on column 916, one past the last, so no input appears.
    EXPECT_FALSE (view.getHoverReadoutText().contains ("Entrada")) << "the right edge has no column";

    view.mouseExit (mouseEventAt (view, { 1200.0f, 200.0f }));
    // -1 means nothing is hovered.
    EXPECT_EQ (view.getHoverX(), -1.0f);
}

TEST_F (SpectrumFullView, AClickCallsNothing)
{
    int clicks = 0;
    view.onClick = [&clicks] { ++clicks; };
    // A full view never calls onClick on release.
    view.mouseUp (mouseEventAt (view, { 500.0f, 300.0f }));
    EXPECT_EQ (clicks, 0);
}

TEST_F (SpectrumCompactView, IgnoresHoverAndCallsOnClickOnlyForAReleaseInsideTheView)
{
    view.mouseMove (mouseEventAt (view, { 200.0f, 50.0f }));
    // A compact view keeps hover at -1.
    EXPECT_EQ (view.getHoverX(), -1.0f);

    int clicks = 0;
    // With onClick unset, a release does nothing.
    view.mouseUp (mouseEventAt (view, { 200.0f, 50.0f }));
    view.onClick = [&clicks] { ++clicks; };
    view.mouseUp (mouseEventAt (view, { 200.0f, 50.0f }));
    EXPECT_EQ (clicks, 1);
    view.mouseUp (mouseEventAt (view, { 0.0f, 0.0f }));
    EXPECT_EQ (clicks, 2) << "the corner is inside";
    view.mouseUp (mouseEventAt (view, { 600.0f, 50.0f }));
    view.mouseUp (mouseEventAt (view, { 200.0f, -3.0f }));
    // x 568 is already outside: the bounds include 0 but exclude the width.
    view.mouseUp (mouseEventAt (view, { 568.0f, 149.0f }));
    EXPECT_EQ (clicks, 2) << "a release outside after a drag";
}

TEST_F (SpectrumCompactView, PausedStateIsStoredAsGiven)
{
    EXPECT_FALSE (view.isPaused());
    view.setPaused (true);
    EXPECT_TRUE (view.isPaused());
    view.setPaused (true);
    view.setPaused (false);
    EXPECT_FALSE (view.isPaused());
}

TEST (SpectrumScaleText, WritesKiloForThousandsAndUp)
{
    // From 1000 up the text is in thousands followed by k.
    EXPECT_EQ (formatScaleFrequency (20.0), "20");
    EXPECT_EQ (formatScaleFrequency (500.0), "500");
    EXPECT_EQ (formatScaleFrequency (1000.0), "1k");
    EXPECT_EQ (formatScaleFrequency (20000.0), "20k");
}

TEST (SpectrumAxis, TopFrequencyIsHalfTheRateUpTo20kHz)
{
    // The top frequency is half the rate capped at 20 kHz; a rate that is zero or not a number
    // gives 20 kHz.
    EXPECT_EQ (spectrumTopFrequencyHz (48000.0), 20000.0);
    EXPECT_EQ (spectrumTopFrequencyHz (44100.0), 20000.0);
    EXPECT_EQ (spectrumTopFrequencyHz (32000.0), 16000.0);
    EXPECT_EQ (spectrumTopFrequencyHz (16000.0), 8000.0);
    EXPECT_EQ (spectrumTopFrequencyHz (0.0), 20000.0);
    EXPECT_EQ (spectrumTopFrequencyHz (notANumber), 20000.0);
}
