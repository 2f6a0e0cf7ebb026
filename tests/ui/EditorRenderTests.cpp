#include "EditorTestFixture.h"
#include "tests/TestSignals.h"
#include "ui/Palette.h"
#include "ui/StereoMeter.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace editortest;

namespace
{
struct Zoom
{
    float zoom;
    float panelScale;  // the panel's pixels per logical pixel in an editor of that zoom
    const char* percent;
};
const Zoom zooms[] = { { 1.0f, 1.2f, "100" }, { 1.25f, 1.5f, "125" }, { 1.5f, 1.8f, "150" } };

/** The image pixel at the centre of a logical pixel of the panel. */
juce::Colour logicalPixel (const juce::Image& image, float scale, int x, int y)
{
    return uitest::pixelAt (image, static_cast<int> ((static_cast<float> (x) + 0.5f) * scale),
                            static_cast<int> ((static_cast<float> (y) + 0.5f) * scale));
}

int countColourIn (const juce::Image& image, float scale, juce::Rectangle<int> logicalArea, juce::Colour colour, int tolerance)
{
    int n = 0;
    const auto area = (logicalArea.toFloat() * scale).toNearestInt();
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (uitest::colourNear (uitest::pixelAt (image, x, y), colour, tolerance))
                ++n;
    return n;
}

// Where the mini analyser writes its pause, centred in its plot area.
const juce::Rectangle<int> pausedTextArea { 90, 138, 540, 18 };

const auto unlitLed = Palette::background.overlaidWith (Palette::alert.withAlpha (static_cast<juce::uint8> (46)));

void setParameter (ZeqDefeedbackProcessor& p, const char* id, float value)
{
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p.parameters.getParameter (id));
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace

// The whole editor as it opens, silent, at each zoom.
TEST (EditorRender, IdleEditorAtEachZoom)
{
    for (const auto& z : zooms)
    {
        auto processor = makeProcessor (Build::desktop, z.zoom);
        const auto editor = makeEditor (*processor);
        auto* panel = panelOf (*editor);
        panel->timerCallback();
        const auto image = uitest::render (*editor, 1.0f);
        uitest::saveScreenshot (image, juce::String ("editor_idle_") + z.percent);
        ASSERT_EQ (image.getWidth(), juce::roundToInt (864 * z.zoom));
        const auto k = z.panelScale;
        const auto at = [&] (int x, int y) { return logicalPixel (image, k, x, y); };
        const juce::String zoomName = juce::String (z.percent) + " %";

        // Background between the sections and below the meters.
        EXPECT_TRUE (uitest::colourNear (at (600, 235), Palette::background)) << zoomName;
        EXPECT_TRUE (uitest::colourNear (at (30, 400), Palette::background)) << zoomName;
        EXPECT_TRUE (uitest::colourNear (at (719, 419), Palette::background)) << zoomName;

        // Silent meters: empty tracks, IN bars at x 46 and 55, OUT bars at 659 and 668.
        for (const int x : { 48, 57, 661, 670 })
            for (const int y : { 80, 200, 340 })
                EXPECT_TRUE (uitest::colourNear (at (x, y), Palette::track)) << zoomName << " meter track at " << x << ", " << y;

        // The light, dark.
        EXPECT_TRUE (uitest::colourNear (at (660, 29), unlitLed)) << zoomName;

        // The legend's swatches: normal, feedback, clip.
        EXPECT_TRUE (uitest::colourNear (at (133, 368), Palette::text)) << zoomName;
        EXPECT_TRUE (uitest::colourNear (at (199, 368), Palette::fixed)) << zoomName;
        EXPECT_TRUE (uitest::colourNear (at (265, 368), Palette::alert)) << zoomName;

        // "Media" on (filled), "Baja" and "Alta" off (only outlined).
        EXPECT_TRUE (uitest::colourNear (at (370, 266), Palette::text)) << zoomName;
        EXPECT_TRUE (uitest::colourNear (at (314, 266), Palette::background)) << zoomName;
        EXPECT_TRUE (uitest::colourNear (at (426, 266), Palette::background)) << zoomName;

        EXPECT_EQ (countColourIn (image, k, pausedTextArea, Palette::alert, 30), 0) << zoomName << ": not paused";

        // "Mute" off, and an empty gain-reduction track.
        EXPECT_TRUE (uitest::colourNear (at (486, 360), Palette::background)) << zoomName;
        EXPECT_TRUE (uitest::colourNear (at (338, 312), Palette::track)) << zoomName;
        EXPECT_TRUE (uitest::colourNear (at (476, 312), Palette::track)) << zoomName;

        // The counts after the first tick: 0, 0 and 0 in their colours.
        EXPECT_GT (countColourIn (image, k, { 316, 10, 52, 24 }, Palette::fixed, 6), 10) << zoomName;
        EXPECT_GT (countColourIn (image, k, { 368, 10, 52, 24 }, Palette::dynamic, 6), 10) << zoomName;
        EXPECT_GT (countColourIn (image, k, { 420, 10, 64, 24 }, Palette::text, 6), 10) << zoomName;
    }
}

// A panel in the middle of a show: a ring just heard on the left, a full gain
// reduction, "Alta" chosen and "Mute" on.
TEST (EditorRender, LivePanelAtEachZoom)
{
    for (const auto& z : zooms)
    {
        auto processor = makeProcessor (Build::desktop, z.zoom);
        ScriptedEngine engine;
        engine.snapshot.numChannels = 2;
        MainPanel panel (*processor, engine.sources());
        panel.stopTimer();

        engine.nowMs = 1000.0;
        engine.intervene (true, false);
        engine.snapshot.inputLevelDb = { -20.0f, -30.0f };
        engine.snapshot.outputLevelDb = { -26.0f, -36.0f };
        engine.snapshot.expanderGainDb = -15.0f;
        engine.setNotches (3, 5);
        setParameter (*processor, "sensitivity", 2.0f);
        setParameter (*processor, "mute", 1.0f);
        uitest::runMessageLoop (30);
        panel.timerCallback();

        const auto k = z.panelScale;
        const auto image = uitest::render (panel, k);
        uitest::saveScreenshot (image, juce::String ("panel_live_") + z.percent);
        const auto at = [&] (int x, int y) { return logicalPixel (image, k, x, y); };
        const juce::String zoomName = juce::String (z.percent) + " %";

        EXPECT_TRUE (uitest::colourNear (at (660, 29), Palette::alert)) << zoomName << ": the light is lit";
        EXPECT_TRUE (uitest::colourNear (at (338, 312), Palette::text)) << zoomName << ": GR bar from the left";
        EXPECT_TRUE (uitest::colourNear (at (476, 312), Palette::text)) << zoomName << ": -15 dB fills the track";
        EXPECT_TRUE (uitest::colourNear (at (486, 360), Palette::alert)) << zoomName << ": toggled Mute in red";
        EXPECT_TRUE (uitest::colourNear (at (426, 266), Palette::text)) << zoomName << ": Alta on";
        EXPECT_TRUE (uitest::colourNear (at (370, 266), Palette::background)) << zoomName << ": Media off";
        EXPECT_GT (countColourIn (image, k, pausedTextArea, Palette::alert, 30), 20) << zoomName << ": muted, the analyser shows its pause";

        // The left channel's ring turns the left bars of both meters amber; the right bars stay normal.
        EXPECT_TRUE (uitest::colourNear (at (48, 300), Palette::fixed)) << zoomName << ": IN left";
        EXPECT_TRUE (uitest::colourNear (at (57, 300), Palette::text)) << zoomName << ": IN right";
        EXPECT_TRUE (uitest::colourNear (at (661, 300), Palette::fixed)) << zoomName << ": OUT left";
        EXPECT_TRUE (uitest::colourNear (at (670, 300), Palette::text)) << zoomName << ": OUT right";

        // Half the range: the bar ends after 71 of the track's 142 pixels.
        engine.snapshot.expanderGainDb = -7.5f;
        engine.nowMs = 3000.0;
        panel.timerCallback();
        const auto later = uitest::render (panel, k);
        uitest::saveScreenshot (later, juce::String ("panel_live_later_") + z.percent);
        EXPECT_TRUE (uitest::colourNear (logicalPixel (later, k, 405, 312), Palette::text)) << zoomName;
        EXPECT_TRUE (uitest::colourNear (logicalPixel (later, k, 408, 312), Palette::track)) << zoomName;
        EXPECT_TRUE (uitest::colourNear (logicalPixel (later, k, 660, 29), unlitLed)) << zoomName << ": dark 2 s later";
    }
}

TEST (EditorRender, CountsBoxIsEmptyUntilTheFirstTick)
{
    auto processor = makeProcessor (Build::desktop);
    ScriptedEngine engine;
    MainPanel panel (*processor, engine.sources());
    panel.stopTimer();

    const auto before = uitest::render (panel, 1.2f);
    uitest::saveScreenshot (before, "panel_before_first_tick");
    EXPECT_EQ (countColourIn (before, 1.2f, { 316, 10, 168, 42 }, Palette::fixed, 30), 0);
    EXPECT_EQ (countColourIn (before, 1.2f, { 316, 10, 168, 42 }, Palette::dynamic, 30), 0);
    EXPECT_EQ (countColourIn (before, 1.2f, { 316, 10, 168, 42 }, Palette::dimText, 30), 0);

    panel.timerCallback();
    const auto after = uitest::render (panel, 1.2f);
    EXPECT_GT (countColourIn (after, 1.2f, { 316, 10, 52, 24 }, Palette::fixed, 6), 10);
}

// Pixels where a partial repaint left something a fresh paint would not. Inside the
// meters a bar end or peak line that moved by less than a whole pixel is not repainted
// by design, so there a faint anti-aliasing step is allowed; a bar end left behind
// (bright bar against the dark track) is not.
int countStalePixels (const juce::Image& screen, const juce::Image& fresh, const juce::RectangleList<int>& meterAreas)
{
    constexpr int subPixelStep = 0x60; // half the contrast of a bar against its track
    int stale = 0;
    for (int y = 0; y < screen.getHeight(); ++y)
        for (int x = 0; x < screen.getWidth(); ++x)
        {
            const auto a = screen.getPixelAt (x, y), b = fresh.getPixelAt (x, y);
            const auto step = std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                          std::abs (a.getBlue() - b.getBlue()) });
            if (step > (meterAreas.containsPoint ({ x, y }) ? subPixelStep : 0))
                ++stale;
        }
    return stale;
}

// A live editor repaints only what moves (meter bar ends, the rows of the mini analyser
// the curves reach, the light, counts and GR bar), and the framework leaves the panel
// slivers beside its zoomed children. At each zoom, the picture built from those partial
// repaints must equal a fresh paint of the whole editor, tick after tick of room noise
// and a louder burst.
TEST (EditorRender, PartialRepaintsOfALiveEditorLeaveTheSamePictureAsAFullPaint)
{
    for (const auto& z : zooms)
    {
        auto processor = makeProcessor (Build::desktop, z.zoom);
        auto& engine = processor->engine;
        engine.prepare (48000.0, 512, 2);
        auto editor = makeEditor (*processor);
        ASSERT_NE (editor, nullptr);
        auto* panel = panelOf (*editor);
        ASSERT_NE (panel, nullptr);
        panel->stopTimer(); // the test ticks by hand
        editor->setVisible (true);
        auto* recorder = new uitest::RepaintRecorder();
        editor->setCachedComponentImage (recorder);

        const auto quiet = testsignals::whiteNoise (0.01, 512 * 64, 5u);
        const auto loud = testsignals::whiteNoise (0.3, 512 * 8, 6u);
        size_t offset = 0;
        std::vector<float> left (512), right (512);
        const auto feed = [&] (const std::vector<float>& signal, int blocks)
        {
            for (int b = 0; b < blocks; ++b, offset += 512)
            {
                const auto start = signal.begin() + static_cast<std::ptrdiff_t> (offset % (signal.size() - 512));
                std::copy_n (start, 512, left.begin());
                std::copy_n (start, 512, right.begin());
                float* channels[2] = { left.data(), right.data() };
                engine.process (channels, 2, 512);
                while (engine.analyseStep())
                {
                }
            }
        };
        feed (quiet, 8);
        panel->timerCallback();

        juce::RectangleList<int> meterAreas;
        for (auto* child : panel->getChildren())
            if (dynamic_cast<StereoMeter*> (child) != nullptr)
                meterAreas.add (editor->getLocalArea (child, child->getLocalBounds()));
        ASSERT_EQ (meterAreas.getNumRectangles(), 2);

        auto screen = uitest::paintAsWindow (*editor, 1.0f);
        int partial = 0;
        for (int tick = 0; tick < 24; ++tick)
        {
            feed (tick >= 8 && tick < 11 ? loud : quiet, 4);
            recorder->clear();
            panel->timerCallback();
            const auto repainted = recorder->region (editor->getLocalBounds());
            const auto editorArea = editor->getWidth() * editor->getHeight();
            int repaintedArea = 0;
            for (const auto& area : repainted)
                repaintedArea += area.getWidth() * area.getHeight();
            partial += repaintedArea > 0 && repaintedArea < editorArea / 4 ? 1 : 0;

            uitest::repaintInto (screen, *editor, 1.0f, repainted);
            const auto fresh = uitest::paintAsWindow (*editor, 1.0f);
            const auto differences = countStalePixels (screen, fresh, meterAreas);
            EXPECT_EQ (differences, 0) << z.percent << " %, tick " << tick;
            if (differences != 0)
            {
                uitest::saveScreenshot (screen, juce::String ("editor_partial_repaint_mismatch_") + z.percent);
                uitest::saveScreenshot (fresh, juce::String ("editor_partial_repaint_expected_") + z.percent);
                break;
            }
        }
        EXPECT_GE (partial, 20) << z.percent << " %: the ticks repainted small parts of the editor";
        uitest::saveScreenshot (screen, juce::String ("editor_after_partial_repaints_") + z.percent);
    }
}
