#include "UiTestSupport.h"

#include "ui/Palette.h"
#include "ui/StereoMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr bool noFlags[2] = { false, false };

// Drives a meter the way the main panel's timer does, one update per call.
struct MeterDriver
{
    StereoMeter meter { "OUT", true };

    MeterDriver() { meter.setSize (58, 312); }

    void update (float left, float right, bool stereo = true, bool flagLeft = false, bool flagRight = false)
    {
        const float levels[2] = { left, right };
        const bool flags[2] = { flagLeft, flagRight };
        meter.setLevels (levels, stereo, flags);
    }

    const MeterChannelState& bar (int c) const { return meter.getChannelState (c); }
    int colour (int c) const { return StereoMeter::colourStateOf (bar (c)); }
};
} // namespace

TEST (StereoMeter, GeometryOfBothMeters)
{
    StereoMeter in ("IN", false), out ("OUT", true);
    in.setSize (58, 312);
    out.setSize (58, 312);

    // h = 312 - 36 = 276; bars 6 px wide, 3 px apart, towards the panel's centre.
    EXPECT_EQ (in.getBarArea (0), juce::Rectangle<float> (38.0f, 4.0f, 6.0f, 276.0f));
    EXPECT_EQ (in.getBarArea (1), juce::Rectangle<float> (47.0f, 4.0f, 6.0f, 276.0f));
    EXPECT_EQ (out.getBarArea (0), juce::Rectangle<float> (5.0f, 4.0f, 6.0f, 276.0f));
    EXPECT_EQ (out.getBarArea (1), juce::Rectangle<float> (14.0f, 4.0f, 6.0f, 276.0f));

    const struct
    {
        float levelDb;
        float y;
    } cases[] = { { 0.0f, 4.0f }, { -15.0f, 73.0f }, { -30.0f, 142.0f }, { -60.0f, 280.0f },
                  { 3.0f, 4.0f }, { -70.0f, 280.0f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (in.levelToY (c.levelDb), c.y) << c.levelDb << " dB";
}

// Instant rise, then 0.79999995 dB per update down to the -60 dB floor.
TEST (StereoMeter, RisesAtOnceAndFallsAtTheReleaseRate)
{
    MeterDriver d;
    d.update (0.0f, -60.0f);
    EXPECT_EQ (d.bar (0).levelDb, 0.0f) << "the rise shows in the same update";

    int updatesToFloor = 0;
    float previous = d.bar (0).levelDb;
    while (d.bar (0).levelDb > StereoMeter::floorDb && updatesToFloor < 200)
    {
        d.update (-60.0f, -60.0f);
        ++updatesToFloor;
        if (d.bar (0).levelDb > StereoMeter::floorDb)
        {
            EXPECT_EQ (d.bar (0).levelDb, previous - 0.79999995f) << "update " << updatesToFloor;
        }
        previous = d.bar (0).levelDb;

        if (updatesToFloor == 75)
        {
            EXPECT_NEAR (d.bar (0).levelDb, -59.99996f, 2e-5f) << "a sliver above the floor after 75";
        }
    }
    EXPECT_EQ (updatesToFloor, 76);
    EXPECT_EQ (d.bar (0).levelDb, -60.0f);

    // A new level above the falling bar is taken at once, whatever the bar was doing.
    d.update (-20.0f, -60.0f);
    EXPECT_EQ (d.bar (0).levelDb, -20.0f);
}

TEST (StereoMeter, PeakLineHoldsTwentyFiveUpdatesThenFallsButNeverBelowTheBar)
{
    MeterDriver d;
    d.update (0.0f, 0.0f);
    for (int i = 1; i <= 25; ++i)
    {
        d.update (-60.0f, -20.0f);
        EXPECT_EQ (d.bar (0).peakDb, 0.0f) << "held, update " << i;
        EXPECT_EQ (d.bar (1).peakDb, 0.0f) << "held, update " << i;
    }

    d.update (-60.0f, -20.0f);
    EXPECT_FLOAT_EQ (d.bar (0).peakDb, -0.79999995f) << "falls on the 26th update";

    for (int i = 0; i < 100; ++i)
    {
        d.update (-60.0f, -20.0f);
        EXPECT_GE (d.bar (0).peakDb, d.bar (0).levelDb);
        EXPECT_GE (d.bar (1).peakDb, d.bar (1).levelDb);
    }
    EXPECT_EQ (d.bar (1).peakDb, -20.0f) << "the right peak stops at its steady bar";
    EXPECT_EQ (d.bar (0).peakDb, -60.0f);
}

// The clip state follows the clamped input, not the smoothed bar, and lasts 50 updates.
TEST (StereoMeter, ClipsAtMinusOneDecibelAndAboveForFiftyUpdates)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float inputDb;
        bool clips;
        float shownDb; // the bar's level after one update from the floor (-70 is clamped to -61)
    } cases[] = {
        { 3.0f, true, 3.0f },    { -1.0f, true, -1.0f },  { -1.01f, false, -1.01f }, { 20.0f, true, 6.0f },
        { -70.0f, false, -60.0f - 0.79999995f }, { inf, false, -60.0f }, { -inf, false, -60.0f },
        { std::numeric_limits<float>::quiet_NaN(), false, -60.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.inputDb);
        MeterDriver d;
        d.update (c.inputDb, -60.0f);
        EXPECT_EQ (d.bar (0).levelDb, c.shownDb);
        EXPECT_EQ (d.colour (0), c.clips ? StereoMeter::clipColour : StereoMeter::normalColour);
        EXPECT_EQ (d.colour (1), StereoMeter::normalColour) << "the other bar is untouched";

        if (! c.clips)
            continue;

        for (int i = 1; i < 50; ++i)
        {
            d.update (-30.0f, -60.0f);
            EXPECT_EQ (d.colour (0), StereoMeter::clipColour) << "still red on update " << i;
        }
        d.update (-30.0f, -60.0f);
        EXPECT_EQ (d.colour (0), StereoMeter::normalColour) << "back to normal on the 50th update after";
    }
}

// A flag on one update keeps the bar amber for 38; clip wins while both are held.
TEST (StereoMeter, FeedbackHoldAndColourPriority)
{
    MeterDriver d;
    for (int i = 0; i < 70; ++i)
    {
        d.update (i == 0 ? 0.0f : -30.0f, -30.0f, true, i == 20, i == 0);

        // Left: clip at 0 (held 0..49), feedback flag at 20 (held 20..57).
        const auto expectedLeft = i < 50 ? StereoMeter::clipColour
                                         : (i < 58 ? StereoMeter::feedbackColour : StereoMeter::normalColour);
        // Right: feedback flag at 0 (held 0..37), never clipped.
        const auto expectedRight = i < 38 ? StereoMeter::feedbackColour : StereoMeter::normalColour;
        EXPECT_EQ (d.colour (0), expectedLeft) << "update " << i;
        EXPECT_EQ (d.colour (1), expectedRight) << "update " << i;
    }
}

TEST (StereoMeter, MonoDrivesBothBarsFromChannelZero)
{
    MeterDriver d;
    d.update (-10.0f, -50.0f, false, false, true);
    EXPECT_EQ (d.bar (0).levelDb, -10.0f);
    EXPECT_EQ (d.bar (1).levelDb, -10.0f) << "channel 1's level is ignored in mono";
    EXPECT_EQ (d.colour (1), StereoMeter::normalColour) << "and so is its flag";

    d.update (-10.0f, -50.0f, false, true, false);
    EXPECT_EQ (d.colour (0), StereoMeter::feedbackColour);
    EXPECT_EQ (d.colour (1), StereoMeter::feedbackColour) << "channel 0's flag turns both amber";

    // In stereo each bar follows its own channel.
    MeterDriver s;
    s.update (-10.0f, -50.0f, true, false, true);
    EXPECT_EQ (s.bar (1).levelDb, -50.0f);
    EXPECT_EQ (s.colour (0), StereoMeter::normalColour);
    EXPECT_EQ (s.colour (1), StereoMeter::feedbackColour);
}

// The timer calls setLevels 25 times a second; only a whole-pixel move or a colour
// change may cost a repaint, and then only of the rows a bar end or peak line moved
// through, or of the whole bar that changed colour, never beyond the bars.
TEST (StereoMeter, RepaintsOnlyWhatMovedAndOnlyOnVisibleChange)
{
    juce::Component parent;
    auto* recorder = new uitest::RepaintRecorder();
    parent.setCachedComponentImage (recorder); // the parent owns it
    parent.setSize (200, 400);
    parent.setVisible (true);

    StereoMeter meter ("IN", false);
    meter.setBounds (10, 20, 58, 312);
    parent.addAndMakeVisible (meter);
    recorder->clear();

    // In the parent's pixels: the bars' union grown by 2 px, (38 - 2, 2, 19, 276 + 4),
    // and each bar's own column, 2 px either side of its 6 px.
    const juce::Rectangle<int> barsArea (10 + 36, 20 + 2, 19, 280);
    const juce::Rectangle<int> leftColumn (10 + 36, 20 + 2, 10, 280), rightColumn (10 + 45, 20 + 2, 10, 280);
    const auto rowsAround = [] (juce::Rectangle<int> column, float y1, float y2)
    { return column.withTop (20 + static_cast<int> (std::min (y1, y2)) - 1).withBottom (20 + static_cast<int> (std::max (y1, y2)) + 2); };
    const auto y = [&] (float db) { return meter.levelToY (db); };

    const struct
    {
        float left, right;
        bool stereo, flag;
        std::vector<juce::Rectangle<int>> mustCover; // empty: nothing may be repainted
        int maxRows;                                 // the tallest repainted area
        const char* why;
    } ticks[] = {
        { -60.0f, -60.0f, true, false, { leftColumn, rightColumn }, 280, "first update: nothing painted yet" },
        { -60.0f, -60.0f, true, false, {}, 0, "same levels" },
        { -59.9f, -60.0f, true, false, {}, 0, "0.46 px: rounds to the same pixel" },
        { -30.0f, -60.0f, true, false, { rowsAround (leftColumn, y (-30.0f), y (-60.0f)) }, 146, "bar and peak rise" },
        { -30.1f, -60.0f, true, false, {}, 0, "0.46 px fall, peak held" },
        { -30.1f, -60.0f, true, true, { leftColumn }, 280, "colour turns amber" },
        { -30.1f, -60.0f, true, false, {}, 0, "amber still held" },
        { -30.1f, -60.0f, false, false, { rowsAround (rightColumn, y (-30.1f), y (-60.0f)) }, 146, "mono: the right bar now follows the left" },
        { -31.0f, -31.0f, true, false, { rowsAround (leftColumn, y (-30.1f), y (-30.9f)), rowsAround (rightColumn, y (-30.1f), y (-30.9f)) }, 10,
          "both bars fall 0.8 dB, 3.7 px; the peaks stay" },
        { 6.0f, 6.0f, true, false, { leftColumn, rightColumn }, 280, "clip: red and to the top" },
        { 6.0f, 6.0f, true, false, {}, 0, "held at the top, red held" },
    };

    for (const auto& t : ticks)
    {
        const float levels[2] = { t.left, t.right };
        const bool flags[2] = { t.flag, false };
        meter.setLevels (levels, t.stereo, flags);

        const auto repainted = recorder->region (parent.getLocalBounds());
        EXPECT_FALSE (recorder->everything) << t.why;
        EXPECT_EQ (repainted.isEmpty(), t.mustCover.empty()) << t.why << ": " << recorder->describe();
        for (const auto& area : t.mustCover)
            EXPECT_TRUE (repainted.containsRectangle (area)) << t.why << ": " << area.toString() << " in " << recorder->describe();
        for (const auto& area : recorder->areas)
        {
            EXPECT_TRUE (barsArea.contains (area)) << t.why << ": " << area.toString();
            EXPECT_LE (area.getHeight(), t.maxRows) << t.why << ": " << area.toString();
        }
        recorder->clear();
    }

    // A new size moves every row: the next update repaints both bars whole.
    meter.setBounds (10, 20, 58, 300);
    recorder->clear();
    const float levels[2] = { 6.0f, 6.0f };
    meter.setLevels (levels, true, noFlags);
    const auto afterResize = recorder->region (parent.getLocalBounds());
    EXPECT_TRUE (afterResize.containsRectangle (leftColumn.withHeight (268))) << recorder->describe();
    EXPECT_TRUE (afterResize.containsRectangle (rightColumn.withHeight (268))) << recorder->describe();
    parent.removeChildComponent (&meter);
}

// Whatever the bars do (rise, fall at the release rate, hold and drop a peak, change
// colour, go mono), the picture built from those small repaints equals a fresh paint.
TEST (StereoMeter, PartialRepaintsLeaveTheSamePictureAsAFullPaint)
{
    std::vector<std::pair<float, float>> levels { { -60.0f, -60.0f }, { -12.0f, -40.0f }, { -3.0f, -20.0f }, { 0.5f, -20.0f } };
    for (int i = 0; i < 40; ++i)
        levels.push_back ({ -45.0f, -59.0f }); // both fall, the peaks hold then fall
    levels.push_back ({ -24.0f, -24.0f });

    for (const float scale : { 1.0f, 1.2f, 2.0f })
    {
        StereoMeter meter ("IN", false);
        meter.setSize (58, 312);
        meter.setVisible (true);
        auto* recorder = new uitest::RepaintRecorder();
        meter.setCachedComponentImage (recorder);

        auto screen = uitest::paintAsWindow (meter, scale);
        for (size_t i = 0; i < levels.size(); ++i)
        {
            recorder->clear();
            const float dB[2] = { levels[i].first, levels[i].second };
            const bool flags[2] = { i == 2, false }; // one feedback tick on the left
            meter.setLevels (dB, true, flags);
            uitest::repaintInto (screen, meter, scale, recorder->region (meter.getLocalBounds()));

            const auto fresh = uitest::paintAsWindow (meter, scale);
            const auto differences = uitest::countDifferentPixels (screen, fresh);
            EXPECT_EQ (differences, 0) << "scale " << scale << ", tick " << i;
            if (differences != 0)
            {
                uitest::saveScreenshot (screen, "meter_partial_repaint_mismatch");
                uitest::saveScreenshot (fresh, "meter_partial_repaint_expected");
                break;
            }
        }
    }
}

// The scale, tracks and labels are rendered once per size and pixel scale.
TEST (StereoMeter, CachesItsBackgroundPerSizeAndPixelScale)
{
    StereoMeter meter ("IN", false);
    meter.setSize (58, 312);
    EXPECT_FALSE (meter.getBackgroundImage().isValid());

    const auto cacheAfterRender = [&] (float scale)
    {
        uitest::render (meter, scale);
        return meter.getBackgroundImage().getPixelData().get();
    };

    const auto* first = cacheAfterRender (1.0f);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (meter.getBackgroundImage().getWidth(), 58);
    EXPECT_EQ (meter.getBackgroundImage().getFormat(), juce::Image::RGB);

    const float levels[2] = { -12.0f, -3.0f };
    meter.setLevels (levels, true, noFlags);
    EXPECT_EQ (cacheAfterRender (1.0f), first) << "a second paint at one scale reuses the image";

    const auto* atTwo = cacheAfterRender (2.0f);
    EXPECT_NE (atTwo, first) << "a new pixel scale renders anew";
    EXPECT_EQ (meter.getBackgroundImage().getWidth(), 116);
    EXPECT_EQ (cacheAfterRender (2.0f), atTwo);

    meter.setSize (58, 300);
    EXPECT_FALSE (meter.getBackgroundImage().isValid()) << "a resize drops the cache";
    const auto* resized = cacheAfterRender (2.0f);
    EXPECT_EQ (meter.getBackgroundImage().getHeight(), 600);
    EXPECT_EQ (cacheAfterRender (2.0f), resized);
}

// The three colour states drawn at both pixel scales: bars, peak lines, tracks, labels.
TEST (StereoMeter, PaintsBarsPeaksAndStatesAtKnownPixels)
{
    const struct
    {
        const char* state;
        bool flagLeft;
        float lastLeftDb;
        juce::Colour leftColour;
    } states[] = {
        { "normal", false, -45.0f, Palette::text },
        { "feedback", true, -45.0f, Palette::fixed },
        { "clip", false, 3.0f, Palette::alert },
    };

    for (const bool barsOnLeft : { true, false })
        for (const auto& s : states)
            for (const float scale : { 1.0f, 2.0f })
            {
                const juce::String name = juce::String ("meter_") + (barsOnLeft ? "out_" : "in_") + s.state + "_x"
                                          + juce::String (static_cast<int> (scale));
                SCOPED_TRACE (name);

                StereoMeter meter (barsOnLeft ? "OUT" : "IN", barsOnLeft);
                meter.setSize (58, 312);
                const float x0 = barsOnLeft ? 5.0f : 38.0f;

                // Peaks at -15 (y 73) and -30 dB (y 142), then ten updates of falling bars:
                // left to -23 dB (y 109.8), right to -38 dB (y 178.8).
                const float first[2] = { -15.0f, -30.0f };
                meter.setLevels (first, true, noFlags);
                for (int i = 0; i < 10; ++i)
                {
                    const float levels[2] = { i == 9 ? s.lastLeftDb : -45.0f, -45.0f };
                    const bool flags[2] = { i == 9 && s.flagLeft, false };
                    meter.setLevels (levels, true, flags);
                }

                const auto image = uitest::render (meter, scale);
                uitest::saveScreenshot (image, name);
                const auto at = [&] (float x, float y)
                { return uitest::pixelAt (image, static_cast<int> (x * scale), static_cast<int> (y * scale)); };

                // Left bar: body in the state's colour down to the track's bottom.
                EXPECT_TRUE (uitest::colourNear (at (x0 + 3.0f, 200.0f), s.leftColour));
                EXPECT_TRUE (uitest::colourNear (at (x0 + 3.0f, 279.0f), s.leftColour));
                if (s.lastLeftDb < 0.0f)
                {
                    // Between the peak line and the bar top: the track.
                    EXPECT_TRUE (uitest::colourNear (at (x0 + 3.0f, 90.0f), Palette::track));
                    // The 2-px peak line over y 72..74, one pixel wider than the bar each side.
                    EXPECT_TRUE (uitest::colourNear (at (x0 + 3.0f, 72.5f), s.leftColour));
                    EXPECT_TRUE (uitest::colourNear (at (x0 - 0.5f, 73.5f), s.leftColour));
                    EXPECT_TRUE (uitest::colourNear (at (x0 - 1.5f, 73.5f), Palette::background));
                }
                else
                {
                    // +3 dB fills the whole track.
                    EXPECT_TRUE (uitest::colourNear (at (x0 + 3.0f, 5.0f), s.leftColour));
                }

                // Right bar: normal in every case; peak at y 141..143, bar from y 178.8.
                EXPECT_TRUE (uitest::colourNear (at (x0 + 12.0f, 141.5f), Palette::text));
                EXPECT_TRUE (uitest::colourNear (at (x0 + 12.0f, 160.0f), Palette::track));
                EXPECT_TRUE (uitest::colourNear (at (x0 + 12.0f, 250.0f), Palette::text));

                // The gap between the bars and the space above the tracks are background.
                EXPECT_TRUE (uitest::colourNear (at (x0 + 7.5f, 200.0f), Palette::background));
                EXPECT_TRUE (uitest::colourNear (at (x0 + 3.0f, 2.0f), Palette::background));

                // Some scale text beside the bars at -24 dB (y 114.4), nothing on the far side.
                const auto labelX = barsOnLeft ? juce::Range<float> (25.0f, 55.0f) : juce::Range<float> (0.0f, 33.0f);
                bool labelInk = false;
                for (float x = labelX.getStart(); x < labelX.getEnd(); x += 0.5f)
                    for (float y = 109.0f; y < 120.0f; y += 0.5f)
                        labelInk = labelInk || at (x, y).getBrightness() > 0.3f;
                EXPECT_TRUE (labelInk);
            }
}
