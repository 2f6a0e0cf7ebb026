// Cost of painting the spectrum view: one steady-state frame of the full view at
// 1000 x 560 and of the compact view at 568 x 150, each at pixel scales 1.0 and 1.8,
// rendered through the software renderer with the scale transform into an RGB image (the
// format of the window's own image on a 24-bit display), after one warm-up paint so the
// grid cache exists. Goal: a full-view frame under 3 ms.
// Also shown: a frame right after the notches changed (the response is evaluated
// again), the first paint of a new size (the grid is rendered) and one update.
// A benchmark, not a test: it prints figures and never fails.

#include "engine/EngineRecords.h"
#include "tests/ui/RepaintRecorder.h"
#include "tests/ui/SpectrumViewTestSupport.h"
#include "ui/SpectrumView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double binHz = sampleRate / 4096.0;

// A room-like spectrum: falling towards the highs with ripple and a few rings.
std::vector<float> roomSpectrum()
{
    std::vector<float> bins (2049);
    for (size_t k = 0; k < bins.size(); ++k)
    {
        const auto f = std::max (static_cast<double> (k) * binHz, 50.0);
        bins[k] = static_cast<float> (-38.0 - 5.0 * std::log2 (f / 100.0) + 3.0 * std::sin (static_cast<double> (k) * 0.37));
    }
    for (const size_t ring : { 21u, 85u, 341u, 700u })
        bins[ring] = -18.0f;
    return bins;
}

// numActive notches spread over the band, every third one fixed, as a busy show has them.
EngineSnapshot snapshotWithNotches (int numActive, double gainOffsetDb = 0.0)
{
    EngineSnapshot snapshot;
    snapshot.sampleRate = sampleRate;
    for (int i = 0; i < numActive; ++i)
    {
        auto& slot = snapshot.slots[static_cast<size_t> (i)];
        slot.active = true;
        slot.fixed = i % 3 == 0;
        slot.frequencyHz = 120.0 * std::pow (2.0, i * 0.29);
        slot.q = 20.0;
        slot.gainDb = -6.0 - 0.5 * i + gainOffsetDb;
    }
    return snapshot;
}

struct Scene
{
    Scene (bool compact, int width, int height, float scale, int numNotches, juce::Image::PixelFormat format = juce::Image::RGB)
        : image (format, juce::roundToInt (static_cast<float> (width) * scale),
                 juce::roundToInt (static_cast<float> (height) * scale), true),
          scale (scale)
    {
        view.compact = compact;
        view.setSize (width, height);
        const auto spectrum = roomSpectrum();
        for (int i = 0; i < 5; ++i)
            view.update (&spectrum, binHz, snapshotWithNotches (numNotches));
        paintFrame(); // warm-up: renders the grid and the response
    }

    // Each frame gets a fresh context, as the window's repaint does.
    void paintFrame()
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        view.paint (g);
    }

    SpectrumView view;
    juce::Image image;
    float scale;
};

float scaleArg (const benchmark::State& state) { return static_cast<float> (state.range (0)) / 10.0f; }

void setLabel (benchmark::State& state, int numNotches)
{
    state.SetLabel ("scale " + std::to_string (scaleArg (state)).substr (0, 3) + ", " + std::to_string (numNotches) + " notches");
}

void fullViewFrame (benchmark::State& state)
{
    const auto numNotches = static_cast<int> (state.range (1));
    Scene scene (false, 1000, 560, scaleArg (state), numNotches);
    for (auto _ : state)
        scene.paintFrame();
    setLabel (state, numNotches);
}

void compactViewFrame (benchmark::State& state)
{
    const auto numNotches = static_cast<int> (state.range (1));
    Scene scene (true, 568, 150, scaleArg (state), numNotches);
    for (auto _ : state)
        scene.paintFrame();
    setLabel (state, numNotches);
}

// A frame after every notch deepened: the combined response is evaluated again.
void fullViewFrameAfterNotchChange (benchmark::State& state)
{
    const auto numNotches = static_cast<int> (state.range (1));
    Scene scene (false, 1000, 560, scaleArg (state), numNotches);
    int step = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        scene.view.update (nullptr, binHz, snapshotWithNotches (numNotches, -0.01 * (++step % 100)));
        state.ResumeTiming();
        scene.paintFrame();
    }
    setLabel (state, numNotches);
}

// The mini analyser as the window repaints it for each new spectrum of room noise: only
// what the view asks to repaint, into the window's ARGB image, under the editor's zoom.
void compactViewNoiseFrameInWindow (benchmark::State& state)
{
    const auto numNotches = static_cast<int> (state.range (1));
    Scene scene (true, 568, 150, scaleArg (state), numNotches, juce::Image::ARGB);
    auto* repaints = new uitest::RepaintRecorder();
    scene.view.setVisible (true);
    scene.view.setCachedComponentImage (repaints);

    std::vector<std::vector<float>> spectra;
    for (unsigned seed = 1; seed <= 16; ++seed)
        spectra.push_back (spectrumtest::noiseSpectrum (-75.0f, static_cast<int> (seed)));
    const auto snapshot = snapshotWithNotches (numNotches);
    size_t next = 0;
    double rows = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        repaints->clear();
        scene.view.update (&spectra[next++ % spectra.size()], binHz, snapshot);
        const auto region = repaints->region (scene.view.getLocalBounds());
        rows += region.getBounds().getHeight();
        state.ResumeTiming();
        juce::Graphics g (scene.image);
        g.addTransform (juce::AffineTransform::scale (scene.scale));
        g.reduceClipRegion (region);
        scene.view.paint (g);
    }
    setLabel (state, numNotches);
    state.counters["rows"] = rows / static_cast<double> (std::max<juce::int64> (state.iterations(), 1));
}

// The same frame into an ARGB image, as a component snapshot takes it; the window itself
// paints into an RGB image on a 24-bit display, where the grid is copied line by line.
void fullViewFrameIntoArgbImage (benchmark::State& state)
{
    const auto numNotches = static_cast<int> (state.range (1));
    Scene scene (false, 1000, 560, scaleArg (state), numNotches, juce::Image::ARGB);
    for (auto _ : state)
        scene.paintFrame();
    setLabel (state, numNotches);
}

// The first paint after a resize renders the grid image again.
void fullViewFirstPaintAfterResize (benchmark::State& state)
{
    const auto numNotches = static_cast<int> (state.range (1));
    Scene scene (false, 1000, 560, scaleArg (state), numNotches);
    int step = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        scene.view.setSize (1000, 560 - (++step % 2));
        state.ResumeTiming();
        scene.paintFrame();
    }
    setLabel (state, numNotches);
}

void fullViewUpdateWithSpectrum (benchmark::State& state)
{
    SpectrumView view;
    view.setSize (1000, 560);
    const auto spectrum = roomSpectrum();
    const auto snapshot = snapshotWithNotches (static_cast<int> (state.range (0)));
    for (auto _ : state)
        view.update (&spectrum, binHz, snapshot);
    state.SetLabel (std::to_string (state.range (0)) + " notches");
}
} // namespace

// The machine is shared: run with --benchmark_repetitions=N to get the minimum over the
// repetitions, the best estimate of a frame's cost without other work in the way.
double minimum (const std::vector<double>& values) { return *std::min_element (values.begin(), values.end()); }

#define ZEQ_FRAME_BENCHMARK(function) \
    BENCHMARK (function)->Unit (benchmark::kMillisecond)->ComputeStatistics ("min", minimum)

ZEQ_FRAME_BENCHMARK (fullViewFrame)->ArgsProduct ({ { 10, 18 }, { 3, 24 } });
ZEQ_FRAME_BENCHMARK (compactViewFrame)->ArgsProduct ({ { 10, 18 }, { 3, 24 } });
ZEQ_FRAME_BENCHMARK (compactViewNoiseFrameInWindow)->ArgsProduct ({ { 10, 12, 18 }, { 0, 3 } });
ZEQ_FRAME_BENCHMARK (fullViewFrameIntoArgbImage)->ArgsProduct ({ { 10, 18 }, { 3 } });
ZEQ_FRAME_BENCHMARK (fullViewFrameAfterNotchChange)->ArgsProduct ({ { 10, 18 }, { 3, 24 } });
ZEQ_FRAME_BENCHMARK (fullViewFirstPaintAfterResize)->ArgsProduct ({ { 10, 18 }, { 3 } });
ZEQ_FRAME_BENCHMARK (fullViewUpdateWithSpectrum)->Arg (3)->Arg (24);

// The views need the framework's GUI side (fonts, images) for the whole run.
int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
