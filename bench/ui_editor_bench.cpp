// What the editor costs on the message thread. Prints figures and never fails:
//  - a full repaint of the editor at zoom 150 % (goal: under 5 ms), with the artwork
//    cache warm and after a resize that forces it to be rendered again;
//  - a steady-state paint of the live items alone (light, counts, gain reduction);
//  - one 40 ms timer tick;
//  - the editor shown in a window with the engine running (a thread feeds processBlock
//    in real time with silence, or with room noise that moves the meters and the mini
//    analyser on every tick): the message thread's CPU time over the run as a share of
//    one core (goal for the idle editor, on silence: under 2 % over 30 s).
// Run under a display: tests/with_display.sh build/release/bench/ui_editor_bench
// [seconds] [--idle-noise | --idle-silence | --idle-noise-without-analyser |
// --empty-window]; bench/ui_idle_cpu.sh runs every case. The empty window (same size,
// engine fed the same way, no editor) shows what the framework's loop and a shown
// window cost on this machine alone; hiding the mini analyser shows its share.

#include "engine/ZeqDefeedbackProcessor.h"
#include "tests/TestSignals.h"
#include "ui/MainPanel.h"
#include "ui/SpectrumView.h"
#include "ui/ZeqDefeedbackEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <pthread.h>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double msSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

double secondsOf (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_nsec) * 1e-9;
}

/** CPU seconds used so far by the calling thread (the kernel's exact accounting). */
double callingThreadCpuSeconds()
{
    return secondsOf (CLOCK_THREAD_CPUTIME_ID);
}

/** The same for another thread of this process. */
double threadCpuSeconds (std::thread& thread)
{
    clockid_t clock {};
    if (pthread_getcpuclockid (thread.native_handle(), &clock) != 0)
        return 0.0;
    return secondsOf (clock);
}

double processCpuSeconds()
{
    return secondsOf (CLOCK_PROCESS_CPUTIME_ID);
}

struct Stats
{
    double medianMs, meanMs, maxMs;
};

template <typename Fn>
Stats timeRuns (int runs, Fn&& fn)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i)
    {
        const auto start = Clock::now();
        fn();
        ms.push_back (msSince (start));
    }
    std::sort (ms.begin(), ms.end());
    double sum = 0.0;
    for (auto m : ms)
        sum += m;
    return { ms[ms.size() / 2], sum / static_cast<double> (ms.size()), ms.back() };
}

void print (const char* what, const Stats& s, const char* goal)
{
    std::printf ("%-58s median %8.4f ms  mean %8.4f ms  max %8.4f ms  %s\n", what, s.medianMs, s.meanMs, s.maxMs, goal);
}

std::unique_ptr<ZeqDefeedbackProcessor> makeDesktopProcessor (float zoom)
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto processor = std::make_unique<ZeqDefeedbackProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    processor->uiZoom.store (zoom);
    return processor;
}

MainPanel& panelOf (juce::Component& editor)
{
    return *dynamic_cast<MainPanel*> (editor.getChildComponent (0));
}

void benchmarkPaints()
{
    auto processor = makeDesktopProcessor (1.5f);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    auto& panel = panelOf (*editor);
    panel.stopTimer();
    panel.timerCallback();

    juce::Image target (juce::Image::RGB, editor->getWidth(), editor->getHeight(), false);
    const auto paintAll = [&]
    {
        juce::Graphics g (target);
        editor->paintEntireComponent (g, true);
    };
    paintAll();

    std::printf ("Editor at zoom 150 %%: %d x %d pixels\n", editor->getWidth(), editor->getHeight());
    print ("full repaint, artwork cached", timeRuns (200, paintAll), "(goal < 5 ms)");
    print ("full repaint after a resize (artwork rendered again)", timeRuns (50, [&]
    {
        panel.setSize (720, 421);
        panel.setSize (720, 420);
        paintAll();
    }), "(once per size or scale)");

    const juce::Rectangle<int> liveItems[] = { { 654, 23, 14, 14 }, { 316, 10, 168, 42 }, { 336, 311, 142, 4 } };
    print ("steady-state paint of the light, counts and GR bar", timeRuns (500, [&]
    {
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (1.8f));
        for (const auto& area : liveItems)
        {
            const juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (area);
            panel.paint (g);
        }
    }), "");

    // Ticks as in a running engine: a new spectrum before each (made outside the timing).
    processor->engine.prepare (48000.0, 512, 2);
    auto noise = testsignals::whiteNoise (0.1, 48000 * 4, 3u);
    size_t offset = 0;
    const auto nextSpectrum = [&]
    {
        for (int block = 0; block < 2; ++block, offset = (offset + 512) % (noise.size() - 512))
        {
            float* channels[2] = { noise.data() + offset, noise.data() + offset };
            processor->engine.process (channels, 2, 512);
        }
        while (processor->engine.analyseStep())
        {
        }
    };
    for (int i = 0; i < 8; ++i)
        nextSpectrum();

    std::vector<double> tickMs;
    for (int i = 0; i < 2000; ++i)
    {
        nextSpectrum();
        const auto start = Clock::now();
        panel.timerCallback();
        tickMs.push_back (msSince (start));
    }
    std::sort (tickMs.begin(), tickMs.end());
    double sum = 0.0;
    for (auto m : tickMs)
        sum += m;
    print ("one 40 ms timer tick with a new spectrum", { tickMs[tickMs.size() / 2], sum / static_cast<double> (tickMs.size()), tickMs.back() }, "");
}

/** Feeds processBlock from its own thread in real time, like an audio device. */
class RealTimeFeeder
{
public:
    RealTimeFeeder (ZeqDefeedbackProcessor& p, float noiseAmplitude) : processor (p), amplitude (noiseAmplitude)
    {
        thread = std::thread ([this] { run(); });
    }

    ~RealTimeFeeder()
    {
        stop = true;
        thread.join();
    }

    double cpuSeconds() { return threadCpuSeconds (thread); }

private:
    void run()
    {
        constexpr int blockSize = 512;
        const auto noise = testsignals::whiteNoise (amplitude, 48000 * 4, 7u);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration<double> (blockSize / 48000.0);
        auto next = Clock::now();
        size_t offset = 0;
        while (! stop)
        {
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, noise.data() + offset, blockSize);
            offset = (offset + blockSize) % (noise.size() - blockSize);
            processor.processBlock (buffer, midi);
            next += std::chrono::duration_cast<Clock::duration> (period);
            std::this_thread::sleep_until (next);
        }
    }

    ZeqDefeedbackProcessor& processor;
    float amplitude;
    std::atomic<bool> stop { false };
    std::thread thread;
};

/** An opaque component of the editor's size that only fills itself: the cost of a
    shown window and the framework's loop, for comparison. */
struct EmptyContent : juce::Component
{
    EmptyContent()
    {
        setOpaque (true);
        setSize (864, 504);
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

enum class Shown
{
    editor,
    editorWithoutMiniAnalyser,
    emptyWindow
};

void benchmarkIdleCpu (double seconds, float noiseAmplitude, const char* what, Shown shown = Shown::editor)
{
    auto processor = makeDesktopProcessor (1.0f);
    processor->setPlayConfigDetails (2, 2, 48000.0, 512);
    processor->prepareToPlay (48000.0, 512);

    juce::DocumentWindow window ("Zeq Quellor", juce::Colours::black, juce::DocumentWindow::closeButton);
    window.setUsingNativeTitleBar (false);
    if (shown == Shown::emptyWindow)
        window.setContentOwned (new EmptyContent(), true);
    else
        window.setContentOwned (processor->createEditor(), true);

    // For the breakdown only: the same editor with its mini analyser hidden.
    if (shown == Shown::editorWithoutMiniAnalyser)
        for (auto* child : panelOf (*window.getContentComponent()).getChildren())
            if (dynamic_cast<SpectrumView*> (child) != nullptr)
                child->setVisible (false);
    window.setVisible (true);

    RealTimeFeeder feeder (*processor, noiseAmplitude);
    double startMessage = 0.0, startFeeder = 0.0, startProcess = 0.0;
    Clock::time_point start;

    // The program's own blocking message loop, not a polling one: after a second to
    // settle (first paints, first spectra) the figures cover the given time.
    juce::Timer::callAfterDelay (1000, [&]
    {
        startMessage = callingThreadCpuSeconds();  // this runs on the message thread
        startFeeder = feeder.cpuSeconds();
        startProcess = processCpuSeconds();
        start = Clock::now();

        juce::Timer::callAfterDelay (static_cast<int> (seconds * 1000.0), [&]
        {
            const auto wall = msSince (start) / 1000.0;
            const auto message = callingThreadCpuSeconds() - startMessage;
            const auto audio = feeder.cpuSeconds() - startFeeder;
            const auto total = processCpuSeconds() - startProcess;
            // The goal is the idle editor's: nothing to show but the running engine's silence.
            const bool idle = shown == Shown::editor && noiseAmplitude == 0.0f;
            const char* const names[] = { idle ? "Idle editor" : "Editor", "Editor, mini analyser hidden", "Empty window, no editor" };
            std::printf ("%s at 100 %% with %s, %.1f s:\n", names[static_cast<int> (shown)], what, wall);
            std::printf ("  message thread (painting, timer)   %6.2f %% of one core   %s\n", 100.0 * message / wall,
                         idle ? "(goal < 2 %)" : "");
            std::printf ("  audio feeder thread (processBlock) %6.2f %% of one core\n", 100.0 * audio / wall);
            std::printf ("  whole process (with analysis)      %6.2f %% of one core\n", 100.0 * total / wall);
            std::fflush (stdout);
            juce::MessageManager::getInstance()->stopDispatchLoop();
        });
    });
    juce::MessageManager::getInstance()->runDispatchLoop();

    window.clearContentComponent();
    processor->releaseResources();
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    const double seconds = argc > 1 ? std::max (1.0, std::atof (argv[1])) : 30.0;
    const std::string mode = argc > 2 ? argv[2] : "";

    // The message loop runs once per process, so each idle case is its own run.
    if (mode == "--idle-silence")
        benchmarkIdleCpu (seconds, 0.0f, "digital silence");
    else if (mode == "--idle-noise")
        benchmarkIdleCpu (seconds, 0.01f, "room noise at -40 dBFS");
    else if (mode == "--idle-noise-without-analyser")
        benchmarkIdleCpu (seconds, 0.01f, "room noise at -40 dBFS", Shown::editorWithoutMiniAnalyser);
    else if (mode == "--empty-window")
        benchmarkIdleCpu (seconds, 0.01f, "room noise at -40 dBFS", Shown::emptyWindow);
    else
    {
        benchmarkPaints();
        benchmarkIdleCpu (seconds, 0.01f, "room noise at -40 dBFS");
    }
    return 0;
}
