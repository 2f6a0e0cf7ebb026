/*
 * Checks what SpectrumView paints by rendering it into images and sampling pixels against Palette
 * colours and blends worked out apart from the view. It also checks which areas the view asks to
 * repaint, using a RepaintRecorder installed as the view's cached component image. The helpers mix
 * opaque colours, count pixels in clipped boxes, and feed a scene the way the view's owner does.
 * In every test the state is set first through update, setSize, setPaused or mouseMove, and only
 * then rendered or checked. A new view, or a resize or change of top frequency, has no cached grid
 * until a render builds one.
 */
#include "SpectrumViewTestSupport.h"
#include "UiTestSupport.h"

#include "ui/Palette.h"
#include "ui/SpectrumView.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace spectrumtest;

namespace
{
// The colour a translucent fill of the given coverage leaves on an opaque base.
juce::Colour blend (juce::Colour base, juce::Colour over, double alpha)
{
    // Each channel moves from the base toward the fill by alpha and is rounded; for example, base
    // 20, fill 220 and alpha 0.5 give 120. The result is opaque, so it can be compared with a
    // pixel of an opaque image.
    const auto mix = [alpha] (int b, int o) { return static_cast<juce::uint8> (std::lround (b + (o - b) * alpha)); };
    return juce::Colour (mix (base.getRed(), over.getRed()), mix (base.getGreen(), over.getGreen()),
                         mix (base.getBlue(), over.getBlue()));
}

// Turns an alpha byte into a 0..1 coverage; for example, 0x33 gives 51 / 255 = 0.2.
double alphaOf (int alphaByte) { return alphaByte / 255.0; }

// Counts the pixels in the area that lie within the tolerance of the colour; a count of 0 is how
// the tests prove that something is absent.
int countPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int count = 0;
    // Clipping to the image lets callers pass 13-pixel boxes around markers near an edge without
    // reading outside the image.
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (uitest::colourNear (uitest::pixelAt (image, x, y), colour, tolerance))
                ++count;
    return count;
}

// Warm colours (amber and its blends) stand apart from the cool panel, fills and lines.
int countWarmPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = uitest::pixelAt (image, x, y);
            // A pixel counts when its red exceeds its blue by more than 60, whatever its green.
            if (c.getRed() - c.getBlue() > 60)
                ++count;
        }
    return count;
}

// The channel sum, from 0 to 765; it is used to compare lightness without caring about hue.
int brightness (juce::Colour c) { return c.getRed() + c.getGreen() + c.getBlue(); }

// Light text on the dark panel and boxes: anti-aliased strokes well above the background.
int countBrightPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (brightness (uitest::pixelAt (image, x, y)) > 400)
                ++count;
    return count;
}

// x of a frequency on the full view's 48 kHz axis (plot 40..956), worked out apart from the view.
double fullX48k (double frequencyHz) { return 40.0 + 916.0 * std::log (frequencyHz / 20.0) / std::log (1000.0); }

// A view fed the way its owner feeds it: a few spectra of a room with two rings, and three
// notches on them (a fixed one at 1 kHz, dynamic ones at 4 kHz and 250 Hz).
void feedLiveScene (SpectrumView& view)
{
    // The rings are at 1 kHz and 4 kHz, the same frequencies as two of the notches, so the markers
    // sit on rings.
    const auto spectrum = liveLikeSpectrum (48000.0, { 1000.0, 4000.0 });
    const auto snapshot = snapshotWith (48000.0, { notch (1000.0, -18.0, true), notch (4000.0, -12.0, false),
                                                   notch (250.0, -6.0, false) });
    // Three identical updates give the view's curves a few frames with this input before anything
    // is painted.
    for (int i = 0; i < 3; ++i)
        view.update (&spectrum, binHzAt (48000.0), snapshot);
}
// A shown mini analyser whose repaint requests are recorded instead of painted.
struct MiniAnalyserWithRecorder
{
    // The view is compact, shown and 568 by 150, like the mini analyser; the tests that use this
    // struct check repaint areas against that layout.
    MiniAnalyserWithRecorder()
    {
        view.compact = true;
        view.setSize (568, 150);
        view.setVisible (true);
        // Because view is declared before recorder, both exist by the time the body runs and
        // installs the recorder.
        view.setCachedComponentImage (recorder); // the view owns it
    }

    SpectrumView view;
    // Only a raw pointer kept for reading the recorded areas; deleting it here would free it
    // twice.
    uitest::RepaintRecorder* recorder = new uitest::RepaintRecorder();
};
} // namespace

TEST (SpectrumViewPaint, FullViewShowsGridInputResponseMarkersLabelsAndLegend)
{
    SpectrumView view;
    view.setSize (1000, 560);
    feedLiveScene (view);

    // Scale 1 makes image pixels equal logical pixels, so the logical coordinates below index the
    // image directly.
    const auto image = uitest::render (view, 1.0f);
    uitest::saveScreenshot (image, "spectrum_full");
    ASSERT_EQ (image.getWidth(), 1000);

    // Tolerance 0 requires the exact colour: the bottom margin is outside the plot.
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 10, 550), Palette::background, 0)) << "margin";
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 300, 60), Palette::panel, 0)) << "plot, above the curves";

    // Grid lines land between pixels: a 1-pixel line leaves its coverage in each.
    const auto x100 = fullX48k (100.0);
    // Worked example: x100 = 40 + 916 * log 5 / log 1000, about 253.42, so column 253 is covered
    // 254 - 253.42 = 0.58 by the line.
    const auto column100 = static_cast<int> (x100);
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, column100, 60),
                                     blend (Palette::panel, Palette::text, alphaOf (0x1F) * (column100 + 1 - x100)), 2))
        << "major line at 100 Hz";
    const auto x300 = fullX48k (300.0);
    const auto column300 = static_cast<int> (x300);
    // For 300 Hz, x is about 399.10, so column 399 carries 0.90 of the minor line's coverage.
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, column300, 60),
                                     blend (Palette::panel, Palette::text, alphaOf (0x0D) * (column300 + 1 - x300)), 2))
        << "minor line at 300 Hz";

    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 200, 480), Palette::inputFill, 1)) << "under the input curve";
    // x 552 is about 7 pixels left of 1 kHz, which is at about 558.8; the area there is the fixed
    // colour at 0x33, which is 0.2 coverage, over the panel.
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 552, 120), blend (Palette::panel, Palette::fixed, alphaOf (0x33)), 2))
        << "filter response area just below 1 kHz";
    // A sum above 600 needs a near-white stroke; y 83 is the 0 dB row.
    EXPECT_GT (brightness (uitest::pixelAt (image, 300, 83)), 600) << "response curve on the 0 dB line";

    // The fixed notch's marker is amber, the dynamic one's blue; the diamonds are hollow.
    const auto markerAt = [&view] (double frequencyHz)
    {
        // The marker positions come from the view's own mappings, so these checks test colour and
        // shape, not the axes.
        return juce::Point<int> (static_cast<int> (view.frequencyToX (frequencyHz)),
                                 static_cast<int> (view.filterDbToY (view.totalResponseDb (frequencyHz))));
    };
    const auto fixedMarker = markerAt (1000.0);
    const auto dynamicMarker = markerAt (4000.0);
    // A -18 dB notch lies 18 / 39 of the 478-pixel filter span above y 524, which is about 303.4.
    EXPECT_NEAR (fixedMarker.y, 524.0 - 478.0 * 18.0 / 39.0, 1.0);
    // The centre pixel shows the background colour, not the notch colour, which is how the hollow
    // diamond is checked.
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, fixedMarker.x, fixedMarker.y), Palette::background, 0));
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, dynamicMarker.x, dynamicMarker.y), Palette::background, 0));
    // A 13 by 13 box centred on the marker, 6 pixels either side.
    const auto around = [] (juce::Point<int> p) { return juce::Rectangle<int> (p.x - 6, p.y - 6, 13, 13); };
    EXPECT_GE (countPixelsNear (image, around (fixedMarker), Palette::fixed, 40), 4);
    // Absence is tested with a wider tolerance (60) than presence (40), so a near miss in the
    // other hue still fails.
    EXPECT_EQ (countPixelsNear (image, around (fixedMarker), Palette::dynamic, 60), 0);
    EXPECT_GE (countPixelsNear (image, around (dynamicMarker), Palette::dynamic, 40), 4);
    EXPECT_EQ (countPixelsNear (image, around (dynamicMarker), Palette::fixed, 60), 0);

    // Their dashed lines run up to the plot's top; the labels stand above it in lane 0.
    EXPECT_GE (countWarmPixels (image, { fixedMarker.x - 1, 46, 3, 100 }), 20) << "dashes from the top";
    EXPECT_LT (countWarmPixels (image, { fixedMarker.x - 1, 46, 3, 100 }), 150) << "with gaps";
    // A 34-pixel-wide box centred on the marker, from y 3 and 13 high; moving it by 13 gives the
    // next lane.
    const auto labelBox = [] (juce::Point<int> marker) { return juce::Rectangle<int> (marker.x - 17, 3, 34, 13); };
    EXPECT_GE (countPixelsNear (image, labelBox (fixedMarker), Palette::fixed, 60), 3) << "\"1000\" in amber";
    EXPECT_GE (countPixelsNear (image, labelBox (dynamicMarker), Palette::dynamic, 60), 3) << "\"4000\" in blue";
    EXPECT_EQ (countPixelsNear (image, labelBox (fixedMarker).translated (0, 13), Palette::fixed, 60), 0) << "lane 1 is empty";

    // Legend swatches, left to right from the plot's left edge at bottom + 19.
    struct Swatch
    {
        int x;
        juce::Colour colour;
    };
    // Each swatch is sampled at y 549 with tolerance 0, so each must be painted in its exact
    // colour.
    const Swatch swatches[] = {
        { 47, Palette::input }, { 117, Palette::output }, { 229, Palette::filterCurve }, { 291, Palette::fixed }, { 335, Palette::dynamic },
    };
    for (const auto& swatch : swatches)
        EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, swatch.x, 549), swatch.colour, 0)) << "swatch at x " << swatch.x;

    // Nothing is red until the analysis pauses.
    const juce::Rectangle<int> pausedBox (348, 270, 300, 30);
    // The box is at the middle of the plot and spans x 348..648.
    EXPECT_EQ (countPixelsNear (image, pausedBox, Palette::alert, 60), 0);
    // The same view is rendered again after pausing; nothing else changes between the two images.
    view.setPaused (true);
    const auto paused = uitest::render (view, 1.0f);
    uitest::saveScreenshot (paused, "spectrum_full_paused");
    EXPECT_GE (countPixelsNear (paused, pausedBox, Palette::alert, 60), 30) << "the paused text";
    EXPECT_EQ (countPixelsNear (paused, pausedBox.translated (0, 40), Palette::alert, 60), 0) << "only in its box";
}

TEST (SpectrumViewPaint, CompactViewShowsFrameGridInputResponseMarkersAndPausedText)
{
    SpectrumView view;
    view.compact = true;
    view.setSize (568, 150);
    feedLiveScene (view);

    const auto image = uitest::render (view, 1.0f);
    uitest::saveScreenshot (image, "spectrum_compact");

    // The frame is the panel with its top-left and bottom-right corners cut.
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 2, 2), Palette::background, 0));
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 565, 2), Palette::panel, 0));
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 565, 147), Palette::background, 0));
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 2, 147), Palette::panel, 0));

    // The compact plot spans 14..554. x is about 139.8, so column 140 is covered by the fractional
    // part, 0.8.
    const auto x100 = 14.0 + 540.0 * std::log (5.0) / std::log (1000.0);
    const auto column100 = static_cast<int> (x100) + 1;
    // The faint line's colour is made opaque here because its own alpha is passed on as part of
    // the coverage.
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, column100, 30),
                                     blend (Palette::panel, Palette::faintLine.withAlpha (1.0f),
                                            Palette::faintLine.getFloatAlpha() * (x100 - static_cast<int> (x100))),
                                     2))
        << "the 100 Hz line";
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 60, 135), blend (Palette::panel, Palette::text, alphaOf (0x0F)), 2))
        << "input area";
    // A 1.6-wide line centred on y 20 spans 19.2..20.8, so row 20 is covered 0.8.
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 60, 20), blend (Palette::panel, Palette::text, 0.8), 4))
        << "response curve, 1.6 wide, centred on the 0 dB line at y 20";

    const auto fixedMarker = juce::Point<int> (static_cast<int> (view.frequencyToX (1000.0)),
                                               static_cast<int> (view.filterDbToY (view.totalResponseDb (1000.0))));
    const auto dynamicMarker = juce::Point<int> (static_cast<int> (view.frequencyToX (4000.0)),
                                                 static_cast<int> (view.filterDbToY (view.totalResponseDb (4000.0))));
    EXPECT_GE (countPixelsNear (image, { fixedMarker.x - 6, fixedMarker.y - 6, 13, 13 }, Palette::fixed, 40), 4);
    EXPECT_GE (countPixelsNear (image, { dynamicMarker.x - 6, dynamicMarker.y - 6, 13, 13 }, Palette::dynamic, 40), 4);
    // The box is the same 34 pixels wide as the full view's lane-0 label box, from y 0 and 14
    // high.
    EXPECT_EQ (countPixelsNear (image, { fixedMarker.x - 17, 0, 34, 14 }, Palette::fixed, 60), 0) << "no labels in compact mode";

    // A 540-wide band across the compact plot, at y 66..84.
    const juce::Rectangle<int> middleBand (14, 66, 540, 18);
    EXPECT_EQ (countPixelsNear (image, middleBand, Palette::alert, 60), 0);
    view.setPaused (true);
    const auto paused = uitest::render (view, 1.0f);
    uitest::saveScreenshot (paused, "spectrum_compact_paused");
    EXPECT_GE (countPixelsNear (paused, middleBand, Palette::alert, 60), 30) << "ANÁLISIS EN PAUSA";
}

TEST (SpectrumViewPaint, GridFollowsTheTopFrequencyWhenTheSampleRateChanges)
{
    SpectrumView view;
    view.setSize (1000, 560);
    // No spectrum and a bin width of 0: the update only sets the sample rate, and the input stays
    // empty.
    view.update (nullptr, 0.0, snapshotWith (32000.0));

    // At 32 kHz the top is 16 kHz, so the axis spans 800 times 20 Hz. 10 kHz lands at about 891.6
    // there, against about 864.1 at 48 kHz.
    const auto x10k32 = 40.0 + 916.0 * std::log (500.0) / std::log (800.0);
    const auto x10k48 = fullX48k (10000.0);
    // Rounds to the nearest column: 891.6 gives 892, and 864.1 gives 864.
    const auto lineColumn = [] (double x) { return static_cast<int> (x) + (x - std::floor (x) > 0.5 ? 1 : 0); };
    // The box ends at x 956, the plot's right edge, where a right-aligned top label would stand.
    const juce::Rectangle<int> label20k (925, 527, 31, 14);

    const auto at32k = uitest::render (view, 1.0f);
    uitest::saveScreenshot (at32k, "spectrum_grid_32k");
    // The first render builds the grid cache; the later checks depend on it existing.
    ASSERT_TRUE (view.hasCachedGrid());
    EXPECT_FALSE (uitest::colourNear (uitest::pixelAt (at32k, lineColumn (x10k32), 300), Palette::panel, 2)) << "10k line at 32 kHz";
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (at32k, lineColumn (x10k48), 300), Palette::panel, 0));
    // All 31 * 14 = 434 pixels must be the background.
    EXPECT_EQ (countPixelsNear (at32k, label20k, Palette::background, 0), label20k.getWidth() * label20k.getHeight()) << "no 20k";
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (at32k, 200, 480), Palette::panel, 0)) << "no input before the first spectrum";

    // 44.1 kHz and 48 kHz share the 20 kHz top: that change keeps the grid.
    view.update (nullptr, 0.0, snapshotWith (44100.0));
    EXPECT_FALSE (view.hasCachedGrid()) << "16 kHz to 20 kHz is a new axis";
    // The render rebuilds the cache, so the 48 kHz update that follows is tested on a grid that
    // exists.
    uitest::render (view, 1.0f);
    view.update (nullptr, 0.0, snapshotWith (48000.0));
    EXPECT_TRUE (view.hasCachedGrid()) << "same top frequency, same grid";

    const auto at48k = uitest::render (view, 1.0f);
    uitest::saveScreenshot (at48k, "spectrum_grid_48k_after_32k");
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (at48k, lineColumn (x10k32), 300), Palette::panel, 0)) << "old 10k line gone";
    EXPECT_FALSE (uitest::colourNear (uitest::pixelAt (at48k, lineColumn (x10k48), 300), Palette::panel, 2)) << "10k line at 48 kHz";
    // More than 10 of the 434 pixels differ from the background.
    EXPECT_GT (label20k.getWidth() * label20k.getHeight() - countPixelsNear (at48k, label20k, Palette::background, 0), 10)
        << "the 20k label, right-aligned at the plot's edge";
}

// At 22.05 kHz the notches cut up to 9922.5 Hz. A fixed notch kept at 10 kHz cuts nothing
// there, so both views draw no dip, no marker and (full view) no dashes and no label for
// it; the dynamic notch at 4 kHz is drawn as usual. At 48 kHz the fixed notch is back.
TEST (SpectrumViewPaint, ANotchTheRateCannotCarryHasNoDipMarkerOrLabel)
{
    // The same two slots are used for both views and both rates.
    const auto slots = { notch (10000.0, -18.0, true), notch (4000.0, -18.0, false) };

    for (const bool compact : { false, true })
    {
        SpectrumView view;
        view.compact = compact;
        view.setSize (compact ? 568 : 1000, compact ? 150 : 560);
        // The plot area is rounded to integers so it can bound the pixel boxes below.
        const auto plot = view.getPlotArea().toNearestInt();
        const auto spectrum = liveLikeSpectrum (22050.0, { 4000.0 });
        for (int i = 0; i < 3; ++i)
            view.update (&spectrum, binHzAt (22050.0), snapshotWith (22050.0, slots));

        // Above the rate's band, the fixed notch contributes nothing, so 10 kHz reads about 0 dB.
        EXPECT_NEAR (view.totalResponseDb (10000.0), 0.0, 0.01) << "only the 4 kHz notch's far skirt";
        EXPECT_NEAR (view.totalResponseDb (4000.0), -18.0, 1e-9) << "the 10 kHz section is the identity";

        const auto image = uitest::render (view, 1.0f);
        uitest::saveScreenshot (image, compact ? "spectrum_compact_22k_notch_above_band" : "spectrum_full_22k_notch_above_band");

        const auto x = static_cast<int> (view.frequencyToX (10000.0));
        const auto y0 = static_cast<int> (view.filterDbToY (0.0));
        const auto where = compact ? "compact" : "full";
        // This makes sure the 13-pixel box lies inside the plot, so the zero counts below cannot
        // come from clipping at the edge.
        ASSERT_LT (x + 6, plot.getRight()) << where;
        EXPECT_EQ (countPixelsNear (image, { x - 6, y0 - 6, 13, 13 }, Palette::fixed, 60), 0) << where << ": no marker on the 0 dB line";
        // The amber marker, its dip fill and its dashes would all count as warm, so zero warm
        // pixels in a plot-high strip rules out all three.
        EXPECT_EQ (countWarmPixels (image, { x - 6, plot.getY(), 13, plot.getHeight() }), 0) << where << ": no dip, no dashes";
        if (! compact)
            EXPECT_EQ (countPixelsNear (image, { x - 17, 3, 34, 39 }, Palette::fixed, 60), 0) << "no label in any lane";

        const auto dynamic = juce::Point<int> (static_cast<int> (view.frequencyToX (4000.0)),
                                               static_cast<int> (view.filterDbToY (view.totalResponseDb (4000.0))));
        EXPECT_GE (countPixelsNear (image, { dynamic.x - 6, dynamic.y - 6, 13, 13 }, Palette::dynamic, 40), 4) << where;

        // Only the rate changes; the slots are unchanged and bring the 10 kHz notch back.
        view.update (nullptr, 0.0, snapshotWith (48000.0, slots));
        // 0.02 rather than 1e-9 leaves room for the 4 kHz notch's skirt at 10 kHz.
        EXPECT_NEAR (view.totalResponseDb (10000.0), -18.0, 0.02);
        const auto at48k = uitest::render (view, 1.0f);
        uitest::saveScreenshot (at48k, compact ? "spectrum_compact_48k_notch_back" : "spectrum_full_48k_notch_back");
        const auto back = juce::Point<int> (static_cast<int> (view.frequencyToX (10000.0)),
                                            static_cast<int> (view.filterDbToY (view.totalResponseDb (10000.0))));
        EXPECT_GE (countPixelsNear (at48k, { back.x - 6, back.y - 6, 13, 13 }, Palette::fixed, 40), 4) << where << " at 48 kHz";
    }
}

TEST (SpectrumViewPaint, GridIsRenderedAtThePhysicalPixelScaleAndAgainWhenItChanges)
{
    SpectrumView view;
    view.setSize (1000, 560);
    feedLiveScene (view);

    // Scale 1.8 gives a 1800-pixel-wide image, and the grid cache records that scale.
    const auto scaled = uitest::render (view, 1.8f);
    uitest::saveScreenshot (scaled, "spectrum_full_scale1_8");
    ASSERT_EQ (scaled.getWidth(), 1800);
    EXPECT_FLOAT_EQ (view.getCachedGridScale(), 1.8f);

    // The 100 Hz line is 1.8 physical pixels wide at 1.8 x its logical x, drawn pixel for pixel.
    const auto x = fullX48k (100.0) * 1.8;
    const auto covered = static_cast<int> (x) + 1;
    // Column 457 takes min(457.95, 458) - 457, which is about 0.95, of the line.
    const auto coverage = std::min (x + 1.8, covered + 1.0) - covered;
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (scaled, covered, 108), blend (Palette::panel, Palette::text, alphaOf (0x1F) * coverage), 2));
    // Column 461 lies past the line's end at 457.95, so it must be plain panel.
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (scaled, covered + 4, 108), Palette::panel, 0));

    const auto unscaled = uitest::render (view, 1.0f);
    // Rendering at a new scale rebuilds the grid at that scale.
    EXPECT_FLOAT_EQ (view.getCachedGridScale(), 1.0f);
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (unscaled, 300, 60), Palette::panel, 0));

    view.setSize (1100, 560);
    // setSize alone, with no render, is enough to clear the cache.
    EXPECT_FALSE (view.hasCachedGrid()) << "a resize drops the grid";
}

TEST (SpectrumViewPaint, PeakHoldLineShowsOnlyWhileShowPeakIsOn)
{
    SpectrumView view;
    view.setSize (1000, 560);
    const auto loud = flatSpectrum (-20.0f);
    const auto quiet = flatSpectrum (-70.0f);
    // One loud frame and then ten quiet frames leave the peak hold above the quiet level.
    view.update (&loud, binHzAt (48000.0), snapshotWith (48000.0));
    for (int i = 0; i < 10; ++i)
        view.update (&quiet, binHzAt (48000.0), snapshotWith (48000.0));
    // The peak has come down from -20 dB to -21.2 dB at bin 660 after the ten quiet frames.
    ASSERT_NEAR (view.peakDb[660], -21.2f, 1.0e-3);

    const auto peakY = static_cast<int> (view.spectrumDbToY (-21.2f));
    const auto withPeak = uitest::render (view, 1.0f);
    uitest::saveScreenshot (withPeak, "spectrum_peak_on");
    // The flag is changed with no update; the next render must follow it.
    view.showPeak = false;
    const auto withoutPeak = uitest::render (view, 1.0f);
    uitest::saveScreenshot (withoutPeak, "spectrum_peak_off");

    // Row peakY at x 700: only the panel without the peak line, and clearly lighter with it.
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (withoutPeak, 700, peakY), Palette::panel, 0));
    EXPECT_GT (brightness (uitest::pixelAt (withPeak, 700, peakY)), brightness (Palette::panel) + 40);
}

TEST (SpectrumViewPaint, CrowdedLabelsTakeThreeLanesAndTheHoverReadoutFlipsNearTheRightEdge)
{
    SpectrumView view;
    view.setSize (1000, 560);
    const auto spectrum = liveLikeSpectrum (48000.0, { 1000.0 });
    // Four notches 10 Hz apart overlap their labels around 1 kHz; the 16 kHz one lies near the
    // right edge.
    view.update (&spectrum, binHzAt (48000.0),
                 snapshotWith (48000.0, { notch (1000.0, -6.0, true), notch (1010.0, -6.0, false), notch (1020.0, -6.0, true),
                                          notch (1030.0, -6.0, false), notch (16000.0, -9.0, false) }));
    // x 900 is close to the plot's right edge at 956, so the readout has to open to the left.
    view.mouseMove (mouseEventAt (view, { 900.0f, 300.0f }));

    const auto image = uitest::render (view, 1.0f);
    uitest::saveScreenshot (image, "spectrum_full_crowded_hover");

    const auto x = static_cast<int> (view.frequencyToX (1000.0));
    // The lanes start at y 3, 16 and 29, 13 apart, and each lane holds one label of the crowd.
    EXPECT_GE (countPixelsNear (image, { x - 17, 3, 36, 13 }, Palette::fixed, 60), 3) << "1000 in lane 0";
    EXPECT_GE (countPixelsNear (image, { x - 17, 16, 36, 13 }, Palette::dynamic, 60), 3) << "1010 in lane 1";
    EXPECT_GE (countPixelsNear (image, { x - 17, 29, 36, 13 }, Palette::fixed, 60), 3) << "1020 in lane 2";

    // The readout box lies left of the mouse: from 562 to 892, at y 52 to 70.
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 880, 66), blend (Palette::panel, Palette::background, alphaOf (0xD9)), 3));
    EXPECT_GE (countBrightPixels (image, { 562, 52, 330, 18 }), 60) << "the readout text";
    EXPECT_EQ (countBrightPixels (image, { 562, 52, 6, 18 }), 0) << "6 pixels of room on the left";
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (image, 920, 66), Palette::panel, 0)) << "nothing right of the mouse";
    // A 3-pixel-wide strip around x 900, the mouse's x, with at least 50 pixels in the hover
    // line's colour.
    EXPECT_GE (countPixelsNear (image, { 899, 100, 3, 100 }, blend (Palette::panel, Palette::text, alphaOf (0x59)), 3), 50)
        << "the hover line";
}

TEST (SpectrumViewPaint, ANewSpectrumRepaintsOnlyThePlotWhileNotchChangesRepaintTheLabelsToo)
{
    SpectrumView view;
    view.setSize (1000, 560);
    view.setVisible (true);
    // The view owns the recorder once it is installed; only this pointer is kept.
    auto* recorder = new uitest::RepaintRecorder();
    view.setCachedComponentImage (recorder);

    const auto spectrum = liveLikeSpectrum (48000.0);
    struct Repainted
    {
        bool everything;
        juce::Rectangle<int> bounds;
    };
    // Clears the recorder, applies one update, and returns whether a full repaint was requested
    // together with the bounds of the recorded areas.
    const auto repaintedBy = [&] (const EngineSnapshot& snapshot, const std::vector<float>* newSpectrum)
    {
        recorder->clear();
        view.update (newSpectrum, binHzAt (48000.0), snapshot);
        return Repainted { recorder->everything, recorder->region ({}).getBounds() };
    };

    // The repaint areas are integer rectangles, so they are compared with the plot rounded
    // outward.
    const auto plotArea = view.getPlotArea().getSmallestIntegerContainer();
    const auto fixedAt1k = notch (1000.0, -12.0, true);
    // Each variant changes one more property than the one before: first the depth, then fixed to
    // dynamic, then the frequency.
    auto deeper = fixedAt1k;
    deeper.gainDb = -18.0;
    auto madeDynamic = deeper;
    madeDynamic.fixed = false;
    auto moved = madeDynamic;
    moved.frequencyHz = 1003.0;

    const auto ringing = liveLikeSpectrum (48000.0, { 2000.0 });
    // The first notch brings a label above the plot, so the whole view is repainted.
    EXPECT_TRUE (repaintedBy (snapshotWith (48000.0, { fixedAt1k }), &spectrum).everything) << "a new notch";
    const auto bySpectrum = repaintedBy (snapshotWith (48000.0, { fixedAt1k }), &ringing);
    EXPECT_FALSE (bySpectrum.everything) << "a new spectrum";
    // From a few pixels above the ring's peak (room for a mitred stroke) to the plot's bottom.
    const auto ringTopY = view.spectrumDbToY (-18.0f);
    // The bounds reach the plot's sides and bottom; only the top depends on the curves.
    EXPECT_EQ (bySpectrum.bounds.withTop (plotArea.getY()), plotArea);
    // The top lies between ringTopY - 10 and ringTopY - 4.55.
    EXPECT_LE (bySpectrum.bounds.getY(), ringTopY - 3.5f * 1.3f) << bySpectrum.bounds.toString();
    EXPECT_GT (bySpectrum.bounds.getY(), ringTopY - 10.0f) << bySpectrum.bounds.toString();

    // Once the curves have settled on a steady input, the same spectrum draws nothing new.
    for (int i = 0; i < 200; ++i)
        view.update (&ringing, binHzAt (48000.0), snapshotWith (48000.0, { fixedAt1k }));
    const auto bySteadySpectrum = repaintedBy (snapshotWith (48000.0, { fixedAt1k }), &ringing);
    EXPECT_FALSE (bySteadySpectrum.everything);
    EXPECT_TRUE (bySteadySpectrum.bounds.isEmpty()) << bySteadySpectrum.bounds.toString();
    // A deeper notch changes the dip and the marker but not the label, so only the plot is
    // repainted.
    const auto byDepth = repaintedBy (snapshotWith (48000.0, { deeper }), nullptr);
    EXPECT_FALSE (byDepth.everything) << "a deeper notch";
    EXPECT_EQ (byDepth.bounds, plotArea);
    EXPECT_TRUE (repaintedBy (snapshotWith (48000.0, { madeDynamic }), nullptr).everything) << "its colour changed";
    EXPECT_TRUE (repaintedBy (snapshotWith (48000.0, { moved }), nullptr).everything) << "it moved";
    EXPECT_TRUE (repaintedBy (snapshotWith (48000.0), nullptr).everything) << "it went";
    EXPECT_TRUE (repaintedBy (snapshotWith (32000.0), nullptr).everything) << "a new top frequency";
    // The same top frequency again, with a spectrum, goes back to a partial repaint.
    EXPECT_FALSE (repaintedBy (snapshotWith (32000.0), &spectrum).everything);

    // While the mouse is over a narrow view, the readout box reaches into the left margin.
    view.setSize (384, 300);
    const auto narrowPlot = view.getPlotArea();
    view.mouseMove (mouseEventAt (view, { narrowPlot.getRight() - 20.0f, 100.0f }));
    // The readout bounds are worked out by the test support from the hover x, apart from the view.
    const auto readout = hoverReadoutBounds (view.getHoverX(), narrowPlot);
    // The check below only matters if the readout really crosses into the left margin.
    ASSERT_LT (readout.getX(), narrowPlot.getX());
    const auto byHoveredSpectrum = repaintedBy (snapshotWith (32000.0), &spectrum);
    EXPECT_FALSE (byHoveredSpectrum.everything);
    // Only the part of the readout inside the view can be repainted, so it is clipped to the local
    // bounds.
    const auto visibleReadout = readout.getSmallestIntegerContainer().getIntersection (view.getLocalBounds());
    EXPECT_TRUE (byHoveredSpectrum.bounds.contains (visibleReadout)) << byHoveredSpectrum.bounds.toString();
    EXPECT_GT (byHoveredSpectrum.bounds.getY(), 0) << "still not the labels";

    // The mouse moving repaints only the old and the new hover line and readout.
    recorder->clear();
    view.mouseMove (mouseEventAt (view, { narrowPlot.getX() + 100.0f, 100.0f }));
    const auto byMouse = recorder->region (view.getLocalBounds());
    // At most 4 areas: the old and the new hover line, and the old and the new readout.
    EXPECT_LE (recorder->areas.size(), 4u);
    EXPECT_GT (byMouse.getBounds().getY(), 40);
    // x + 60 lies between the old position near the right edge and the new one at x + 100, so it
    // must not be repainted.
    EXPECT_FALSE (byMouse.containsPoint ({ static_cast<int> (narrowPlot.getX()) + 60, 200 }));
    EXPECT_TRUE (byMouse.containsPoint ({ static_cast<int> (narrowPlot.getX()) + 100, 200 }));
}

TEST (SpectrumViewPaint, CompactFrameIsCachedUntilTheTopFrequencyOrTheSizeChanges)
{
    SpectrumView view;
    view.compact = true;
    view.setSize (568, 150);
    // At 16 kHz the top frequency is 8 kHz.
    view.update (nullptr, 0.0, snapshotWith (16000.0));

    // Plot 14..554: 10 kHz lies beyond the 8 kHz top at 16 kHz, inside it at 48 kHz.
    const auto x10k48 = static_cast<int> (14.0 + 540.0 * std::log (500.0) / std::log (1000.0));
    const auto at16k = uitest::render (view, 1.0f);
    ASSERT_TRUE (view.hasCachedGrid());
    // The address of the cached pixels shows whether a later render rebuilt the frame or reused
    // it.
    const auto* cachedPixels = view.getCachedGridPixels();
    EXPECT_TRUE (uitest::colourNear (uitest::pixelAt (at16k, x10k48, 70), Palette::panel, 0)) << "no 10k line at 16 kHz";

    uitest::render (view, 1.0f);
    EXPECT_EQ (view.getCachedGridPixels(), cachedPixels) << "a second paint at one scale reuses the frame";

    view.update (nullptr, 0.0, snapshotWith (48000.0));
    EXPECT_FALSE (view.hasCachedGrid()) << "a new top frequency moves the scale lines";
    const auto at48k = uitest::render (view, 1.0f);
    uitest::saveScreenshot (at48k, "spectrum_compact_frame_48k");
    EXPECT_FALSE (uitest::colourNear (uitest::pixelAt (at48k, x10k48, 70), Palette::panel, 2)) << "10k line at 48 kHz";

    view.setSize (500, 150);
    EXPECT_FALSE (view.hasCachedGrid()) << "a resize drops the frame";
}

TEST (SpectrumViewPaint, MiniAnalyserRepaintsOnlyItsPlotForSpectraAndNotches)
{
    MiniAnalyserWithRecorder scene;
    auto& view = scene.view;
    auto* recorder = scene.recorder;

    const auto plotArea = view.getPlotArea().getSmallestIntegerContainer();
    const auto spectrum = liveLikeSpectrum (48000.0, { 1000.0 });
    // In compact mode there are no labels, so even a new notch, a change of colour and a removal
    // stay inside the plot. Each case follows the one before it on the same view.
    const auto cases = std::vector<std::pair<const char*, EngineSnapshot>> {
        { "a new notch", snapshotWith (48000.0, { notch (1000.0, -12.0, false) }) },
        { "a deeper notch", snapshotWith (48000.0, { notch (1000.0, -18.0, false) }) },
        { "a notch made fixed", snapshotWith (48000.0, { notch (1000.0, -18.0, true) }) },
        { "the notch gone", snapshotWith (48000.0) },
    };
    for (const auto& [what, snapshot] : cases)
    {
        recorder->clear();
        view.update (&spectrum, binHzAt (48000.0), snapshot);
        EXPECT_FALSE (recorder->everything) << what;
        EXPECT_EQ (recorder->region ({}).getBounds(), plotArea) << what;
    }

    recorder->clear();
    view.update (nullptr, 0.0, snapshotWith (32000.0));
    // Unlike the notch changes above, the new rate brings a full repaint.
    EXPECT_TRUE (recorder->everything) << "a new top frequency moves the scale, whose labels reach past the plot";
}

// New spectra repaint only the rows their curves reach, old and new. Whatever the input
// does (rise to a ring, fall back at the live curve's rate, jump about as noise), the
// picture built from those partial repaints must equal a fresh paint of the same state.
TEST (SpectrumViewPaint, PartialRepaintsForNewSpectraLeaveTheSamePictureAsAFullPaint)
{
    struct Step
    {
        const char* what;
        std::vector<float> spectrum;
        EngineSnapshot snapshot;
    };
    // All the early steps share one quiet snapshot with a single fixed notch, so only the spectrum
    // changes between them.
    const auto quiet = snapshotWith (48000.0, { notch (1000.0, -9.0, true) });
    std::vector<Step> steps;
    for (int i = 0; i < 3; ++i)
        steps.push_back ({ "room noise", noiseSpectrum (-78.0f, i), quiet });
    steps.push_back ({ "a ring rises", liveLikeSpectrum (48000.0, { 2000.0 }), quiet });
    for (int i = 0; i < 6; ++i)
        steps.push_back ({ "falling back to noise", noiseSpectrum (-78.0f, 10 + i), quiet });
    // The snapshot adds a dynamic notch, which brings a new label and so a full repaint in the
    // full view.
    steps.push_back ({ "a notch on the ring", noiseSpectrum (-78.0f, 20), snapshotWith (48000.0, { notch (1000.0, -9.0, true), notch (2000.0, -12.0, false) }) });
    steps.push_back ({ "noise again", noiseSpectrum (-78.0f, 21), snapshotWith (48000.0, { notch (1000.0, -9.0, true), notch (2000.0, -12.0, false) }) });

    for (const bool compact : { true, false })
    {
        // A fractional scale puts the repaint edges between physical pixels, which exercises
        // rounding.
        for (const float scale : { 1.0f, 1.2f })
        {
            SpectrumView view;
            view.compact = compact;
            view.setSize (compact ? 568 : 1000, compact ? 150 : 560);
            view.setVisible (true);
            auto* recorder = new uitest::RepaintRecorder();
            view.setCachedComponentImage (recorder);

            // The first step primes the view before the starting screen is painted.
            view.update (&steps.front().spectrum, binHzAt (48000.0), steps.front().snapshot);
            if (! compact) // the readout shows the input level under the mouse, which moves too
                view.mouseMove (mouseEventAt (view, { 600.0f, 300.0f }));
            // A full paint that the partial repaints are then painted into, step by step.
            auto screen = uitest::paintAsWindow (view, scale);
            int partialRepaints = 0;
            for (const auto& step : steps)
            {
                recorder->clear();
                view.update (&step.spectrum, binHzAt (48000.0), step.snapshot);
                const auto repainted = recorder->region (view.getLocalBounds()); // all of it for a new notch label

                // A step counts as partial when its repaint does not cover the whole plot.
                if (! repainted.containsRectangle (view.getPlotArea().getSmallestIntegerContainer()))
                    ++partialRepaints;
                // Paints only the repainted region over the accumulated screen, as a window would.
                uitest::repaintInto (screen, view, scale, repainted);
                const auto fresh = uitest::paintAsWindow (view, scale);
                // A fill clipped at a repaint's edge may round a pixel there one level apart
                // from the same fill painted whole; anything left behind differs by far more.
                const auto differences = uitest::countDifferentPixels (screen, fresh, 1);
                EXPECT_EQ (differences, 0) << (compact ? "compact" : "full") << " at scale " << scale << ", " << step.what;
                if (differences != 0)
                {
                    uitest::saveScreenshot (screen, "spectrum_partial_repaint_mismatch");
                    uitest::saveScreenshot (fresh, "spectrum_partial_repaint_expected");
                    // Stops at the first mismatch, so the saved images show the step that failed.
                    break;
                }
            }
            // At least 6 of the 12 steps must be partial.
            EXPECT_GE (partialRepaints, 6) << "room noise leaves the upper rows alone";
        }
    }
}

// The point of the partial repaints: quiet room noise in the mini analyser redraws a low
// strip of its plot, not the whole of it.
TEST (SpectrumViewPaint, RoomNoiseRepaintsOnlyALowStripOfTheMiniAnalyser)
{
    MiniAnalyserWithRecorder scene;
    auto& view = scene.view;
    auto* recorder = scene.recorder;

    const auto snapshot = snapshotWith (48000.0);
    // Ten noise frames let the curves settle on the noise level.
    for (int i = 0; i < 10; ++i)
    {
        const auto noise = noiseSpectrum (-78.0f, i);
        view.update (&noise, binHzAt (48000.0), snapshot);
    }
    recorder->clear();
    // A new seed gives a new noise frame at the same level.
    const auto noise = noiseSpectrum (-78.0f, 99);
    view.update (&noise, binHzAt (48000.0), snapshot);

    const auto plot = view.getPlotArea();
    const auto repainted = recorder->region (view.getLocalBounds()).getBounds();
    // The strip spans the plot's full width and reaches its bottom.
    EXPECT_EQ (repainted.getBottom(), static_cast<int> (plot.getBottom()));
    EXPECT_EQ (repainted.getX(), static_cast<int> (plot.getX()));
    EXPECT_EQ (repainted.getWidth(), static_cast<int> (plot.getWidth()));
    // Less than half the plot's height.
    EXPECT_LT (repainted.getHeight(), plot.getHeight() / 2.0f) << repainted.toString();
    // The strip's top stays below the -62 dB row.
    EXPECT_GT (repainted.getY(), static_cast<int> (view.spectrumDbToY (-62.0f))) << "nothing well above the noise's loudest bins";
}
