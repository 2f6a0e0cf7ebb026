/*
 * Exercises the real MainPanel's timer tick, with the timer stopped and timerCallback called by
 * hand under a clock the test sets. Most tests feed it from ScriptedEngine, whose snapshot the
 * test edits between ticks. Others run audio through the processor's real FeedbackEngine and run
 * analysis on the test thread. A RepaintRecorder installed as the panel's cached image captures
 * every rectangle a tick invalidates. The tests use it to check that only changed items repaint,
 * that both meters and the mini analyser get the right data, and that ticks after the first
 * allocate nothing.
 */
#include "EditorTestFixture.h"
#include "AllocationCounter.h"
#include "FeedbackEngineProbe.h"
#include "TestSignals.h"
#include "UiTestSupport.h"
#include "ui/MainPanelLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace editortest;

namespace
{
/** Runs a tone through the engine block by block and analyses on this thread, as the
    audio and analysis threads would, until the engine counts an intervention. */
bool ringUntilIntervention (FeedbackEngine& engine, int numChannels, double frequencyHz)
{
    // Both buffers get the same block of the tone, so a two-channel call sees it on each; only
    // whole 512-sample blocks are processed.
    constexpr int blockSize = 512;
    const auto before = engine.getSnapshot().interventionCount;
    const auto tone = testsignals::sine (frequencyHz, 0.5, 48000, 48000.0);
    std::vector<float> left (blockSize), right (blockSize);
    for (size_t offset = 0; offset + blockSize <= tone.size(); offset += blockSize)
    {
        std::copy_n (tone.begin() + static_cast<std::ptrdiff_t> (offset), blockSize, left.begin());
        std::copy_n (tone.begin() + static_cast<std::ptrdiff_t> (offset), blockSize, right.begin());
        float* channels[2] = { left.data(), right.data() };
        engine.process (channels, numChannels, blockSize);
        // analyseStep is drained until it returns false, doing between blocks the analysis an
        // analysis thread would.
        while (engine.analyseStep())
        {
        }
        // Stops at the first block after which the count moved, leaving the engine just past that
        // intervention; returns false if the tone ends without one.
        if (engine.getSnapshot().interventionCount != before)
            return true;
    }
    return false;
}

class MainPanelLive : public ::testing::Test
{
protected:
    void SetUp() override { processor = makeProcessor (Build::desktop); }

    std::unique_ptr<MainPanel> makePanel()
    {
        // The panel gets the scripted sources, including their clock, so tests change what the
        // next tick sees by editing engine.
        auto panel = std::make_unique<MainPanel> (*processor, engine.sources());
        panel->stopTimer();  // the test ticks by hand
        return panel;
    }

    std::unique_ptr<ZeqDefeedbackProcessor> processor;
    ScriptedEngine engine;
};
} // namespace

// The 40 ms tick as a table: what each tick sees and exactly which of the panel's own
// rectangles it repaints. Children (meters, mini analyser) repaint their own areas.
TEST_F (MainPanelLive, EachTickRepaintsOnlyTheRectanglesWhoseContentChanged)
{
    // Counts already present when the panel opens must not light the LED on the first tick.
    engine.snapshot.interventionCount = 4;  // counted before the panel opened
    engine.snapshot.channelInterventionCounts = { 3, 1 };
    engine.snapshot.numChannels = 2;
    auto panel = makePanel();
    panel->setVisible (true);
    // The panel takes ownership of its cached image, which is why it is created with new and not
    // deleted here.
    auto* recorder = new uitest::RepaintRecorder();
    panel->setCachedComponentImage (recorder);

    const auto layout = MainPanelLayout::compute (74.0f / 80.0f, 77.0f / 32.0f);
    // Meters and the mini analyser repaint themselves, so any rectangle inside one of them is
    // allowed.
    const std::vector<juce::Rectangle<int>> children { layout.inputMeter, layout.outputMeter, layout.miniAnalyser };

    struct Tick
    {
        double atMs;
        std::function<void (ScriptedEngine&)> change;
        bool led, counts, gr;
        const char* what;
    };
    // Each row holds the change made before the tick and whether the LED, counts and
    // gain-reduction areas repaint. The LED repaints only when its lit state changes: at 80 ms,
    // and at 2600 ms, 1500 ms after the ring at 1100 ms.
    const Tick ticks[] = {
        { 0.0, [] (ScriptedEngine&) {}, false, true, false, "first tick: counts appear, earlier detections light nothing" },
        { 40.0, [] (ScriptedEngine&) {}, false, false, false, "nothing new" },
        { 80.0, [] (ScriptedEngine& e) { e.intervene (true, false); }, true, false, false, "a ring lights the light" },
        { 120.0, [] (ScriptedEngine& e) { e.snapshot.expanderGainDb = -1.0f; }, false, false, true, "-1 dB of gain reduction" },
        { 160.0, [] (ScriptedEngine& e) { e.snapshot.expanderGainDb = -1.05f; }, false, false, false, "-1.0 to -1.05 dB is no visible step" },
        { 200.0, [] (ScriptedEngine& e) { e.setNotches (3, 5); }, false, true, false, "3 fixed, 5 dynamic" },
        { 1100.0, [] (ScriptedEngine& e) { e.intervene (false, true); }, false, false, false, "a second ring while lit only extends the hold" },
        { 2599.0, [] (ScriptedEngine&) {}, false, false, false, "still lit 1499 ms after the second" },
        { 2600.0, [] (ScriptedEngine&) {}, true, false, false, "dark 1500 ms after the last ring" },
        { 2640.0, [] (ScriptedEngine& e) {
              e.snapshot.expanderGainDb = std::numeric_limits<float>::quiet_NaN();
              e.setNotches (0, 0);
          },
          false, true, true, "a cleared engine and a non-finite gain reduction" },
    };

    for (const auto& t : ticks)
    {
        engine.nowMs = t.atMs;
        t.change (engine);
        recorder->clear();
        panel->timerCallback();

        // A full-panel repaint would hide which items changed, so it counts as a failure.
        EXPECT_FALSE (recorder->everything) << t.what;
        EXPECT_EQ (recorder->contains (layout.feedbackLedArea), t.led) << t.what;
        EXPECT_EQ (recorder->contains (layout.countsArea), t.counts) << t.what;
        EXPECT_EQ (recorder->contains (layout.grBarArea), t.gr) << t.what;
        for (const auto& area : recorder->areas)
        {
            // Any other rectangle must be one of the three own items or lie inside a child.
            const bool ownItem = area == layout.feedbackLedArea || area == layout.countsArea || area == layout.grBarArea;
            const bool insideAChild = std::any_of (children.begin(), children.end(), [&] (auto c) { return c.contains (area); });
            EXPECT_TRUE (ownItem || insideAChild) << t.what << ": unexpected repaint of " << area.toString();
        }
    }
}

// Both meters are told about the same rings, each gets its own levels, and a mono
// engine drives both bars from channel 0.
TEST_F (MainPanelLive, BothMetersGetTheSameFeedbackFlagsAndTheirOwnLevels)
{
    engine.snapshot.numChannels = 2;
    auto panel = makePanel();
    // The two meters in child order, input first and then output.
    const auto meters = findChildren<StereoMeter> (*panel);
    ASSERT_EQ (meters.size(), 2u);
    auto& in = *meters[0];
    auto& out = *meters[1];

    engine.snapshot.inputLevelDb = { -10.0f, -20.0f };
    engine.snapshot.outputLevelDb = { -30.0f, -40.0f };
    // A ring on the right channel only.
    engine.intervene (false, true);
    panel->timerCallback();
    for (const auto* meter : { &in, &out })
    {
        EXPECT_EQ (meter->getChannelState (0).feedbackTicks, 0);
        // Both meters get the same flags, though each gets its own levels.
        EXPECT_EQ (meter->getChannelState (1).feedbackTicks, 38) << "right channel's ring on both meters";
    }
    EXPECT_FLOAT_EQ (in.getChannelState (0).levelDb, -10.0f);
    EXPECT_FLOAT_EQ (in.getChannelState (1).levelDb, -20.0f);
    EXPECT_FLOAT_EQ (out.getChannelState (0).levelDb, -30.0f);
    EXPECT_FLOAT_EQ (out.getChannelState (1).levelDb, -40.0f);

    panel->timerCallback();
    // Without a new ring the flag is not raised again, so each meter's counter drops by one per
    // tick, 38 to 37.
    EXPECT_EQ (in.getChannelState (1).feedbackTicks, 37) << "a flag is set once per change, then the hold counts down";
    EXPECT_EQ (out.getChannelState (1).feedbackTicks, 37);

    // With one channel, channel 0's level and flag drive both bars; the -120 on channel 1 is
    // ignored, so bar 1 shows -12.
    engine.snapshot.numChannels = 1;
    engine.snapshot.inputLevelDb = { -12.0f, -120.0f };
    engine.intervene (true, false);
    panel->timerCallback();
    for (const auto* meter : { &in, &out })
        for (const int c : { 0, 1 })
            EXPECT_EQ (meter->getChannelState (c).feedbackTicks, 38) << "mono: channel 0 drives both bars";
    EXPECT_FLOAT_EQ (in.getChannelState (1).levelDb, -12.0f);
}

// With the real engine: rings heard before the panel opened never light it; the next
// one does.
TEST_F (MainPanelLive, LightStaysDarkForRingsCountedBeforeOpening)
{
    auto& engineRef = processor->engine;
    engineRef.prepare (48000.0, 512, 1);
    // A ring counted before the panel exists.
    ASSERT_TRUE (ringUntilIntervention (engineRef, 1, 1000.0));

    double nowMs = 0.0;
    // Only a test clock is given; the rest of the sources are left empty.
    MainPanel panel (*processor, { [&nowMs] { return nowMs; }, {} });
    panel.stopTimer();
    panel.setVisible (true);
    auto* recorder = new uitest::RepaintRecorder();
    panel.setCachedComponentImage (recorder);
    const auto layout = MainPanelLayout::compute (74.0f / 80.0f, 77.0f / 32.0f);

    // The first tick shows the counts but leaves the LED dark, because the earlier ring is part of
    // the baseline.
    panel.timerCallback();
    EXPECT_FALSE (recorder->contains (layout.feedbackLedArea)) << "the light stays dark on opening";
    EXPECT_TRUE (recorder->contains (layout.countsArea));

    // A new intervention, counted after the baseline.
    ASSERT_TRUE (ringUntilIntervention (engineRef, 1, 3000.0));
    recorder->clear();
    nowMs = 40.0;
    panel.timerCallback();
    EXPECT_TRUE (recorder->contains (layout.feedbackLedArea)) << "a new ring lights it";
}

// After its first tick the timer allocates nothing: the snapshot, the spectrum buffer
// and the texts are reused. (The mini analyser keeps one small label text per notch
// frequency it has not shown before, so the scripted run below goes through its states
// once before counting.)
TEST_F (MainPanelLive, TicksAfterTheFirstAllocateNothing)
{
    auto& realEngine = processor->engine;
    realEngine.prepare (48000.0, 512, 2);
    // 512 x 64 samples of noise at amplitude 0.05.
    const auto noise = testsignals::whiteNoise (0.05, 512 * 64, 11u);
    std::vector<float> left (512), right (512);
    size_t offset = 0;
    const auto feedOneBlock = [&]
    {
        std::copy_n (noise.begin() + static_cast<std::ptrdiff_t> (offset), 512, left.begin());
        std::copy_n (noise.begin() + static_cast<std::ptrdiff_t> (offset), 512, right.begin());
        // Wraps by the size less one block so every copy stays in range: after 63 blocks, 63 x 512
        // = 32256 wraps to 0, and the last block read ends at sample 32256 of 32768.
        offset = (offset + 512) % (noise.size() - 512);
        float* channels[2] = { left.data(), right.data() };
        realEngine.process (channels, 2, 512);
        while (realEngine.analyseStep())
        {
        }
    };
    // Ten blocks first, so a spectrum already exists when the panel opens.
    for (int i = 0; i < 10; ++i)
        feedOneBlock();  // a first spectrum exists

    // The real engine's snapshots and spectra, a new spectrum on every tick.
    auto panel = std::make_unique<MainPanel> (*processor, MainPanel::LiveSources { engine.sources().clockMs, {} });
    panel->stopTimer();
    panel->setVisible (true);
    // The first tick may allocate and is left out of the count.
    panel->timerCallback();

    size_t allocations = 0;
    for (int tick = 1; tick <= 200; ++tick)
    {
        // Feeding happens before the counter exists, so the engine's own work is not counted.
        feedOneBlock();  // outside the count
        engine.nowMs = 40.0 * tick;
        // Counts allocations only while it lives, which covers just the tick.
        const ScopedAllocationCounter counter;
        panel->timerCallback();
        allocations += counter.count();
    }
    EXPECT_EQ (allocations, 0u) << "over 200 ticks with new spectra";

    // Every live item changing: light, counts, gain reduction, meters, notches.
    engine.snapshot.numChannels = 2;
    auto scripted = std::make_unique<MainPanel> (*processor, engine.sources());
    scripted->stopTimer();
    scripted->setVisible (true);
    // Each tick moves every live item: a ring every 10 ticks, on the second channel too every 20,
    // notch counts cycling 0 to 3 and 0 to 6, gain reduction 0 to -15 dB, left input level 0 to
    // -59 dB, and a new spectrum every third tick.
    const auto runScript = [&] (int firstTick, bool count)
    {
        size_t n = 0;
        for (int tick = firstTick; tick < firstTick + 200; ++tick)
        {
            engine.nowMs = 40.0 * tick;
            if (tick % 10 == 0)
                engine.intervene (true, tick % 20 == 0);
            engine.setNotches (tick % 4, tick % 7);
            engine.snapshot.expanderGainDb = -static_cast<float> (tick % 16);
            engine.snapshot.inputLevelDb = { -static_cast<float> (tick % 60), -30.0f };
            if (tick % 3 == 0)
                feedOneBlock();
            const ScopedAllocationCounter counter;
            scripted->timerCallback();
            if (count)
                n += counter.count();
        }
        return n;
    };
    // A first pass, not counted, takes the mini analyser through its states and creates its
    // per-frequency labels; the second pass is counted.
    runScript (0, false);
    EXPECT_EQ (runScript (200, true), 0u) << "over 200 ticks where everything changes";
}

// The mini analyser takes a spectrum only when the engine has a new one, and its pause
// follows the Bypass and Mute buttons.
TEST_F (MainPanelLive, MiniAnalyserGetsNewSpectraOnlyAndPausesWithTheButtons)
{
    auto& realEngine = processor->engine;
    realEngine.prepare (48000.0, 512, 1);
    // Runs blocks of noise through the engine, drains analysis and returns how many new analysis
    // frames it produced, read from the frame serial.
    const auto feed = [&realEngine] (float amplitude, int blocks)
    {
        auto samples = testsignals::whiteNoise (amplitude, 512 * blocks, 5u);
        for (int b = 0; b < blocks; ++b)
        {
            float* channels[1] = { samples.data() + 512 * b };
            realEngine.process (channels, 1, 512);
        }
        const auto before = FeedbackEngineProbe::frameSerial (realEngine);
        while (realEngine.analyseStep())
        {
        }
        return FeedbackEngineProbe::frameSerial (realEngine) - before;
    };

    // The panel is taken from a real editor and its timer stopped.
    auto editor = makeEditor (*processor);
    auto* panel = panelOf (*editor);
    panel->stopTimer();
    auto* analyser = findFirstChild<SpectrumView> (*panel);
    ASSERT_NE (analyser, nullptr);

    panel->timerCallback();
    EXPECT_TRUE (analyser->liveDb.empty()) << "no spectrum yet";

    // Loud noise produces at least one frame, which the next tick hands on.
    ASSERT_GT (feed (0.3f, 10), 0);
    panel->timerCallback();
    ASSERT_FALSE (analyser->liveDb.empty()) << "the first spectrum is handed on";
    const auto loud = analyser->liveDb;

    panel->timerCallback();
    panel->timerCallback();
    // Two ticks without a new serial leave the curve as it was, with no decay.
    EXPECT_EQ (analyser->liveDb, loud) << "the same serial again: the curve does not fall";

    // Silence produces several frames before one tick; only the latest is handed on, so the curve
    // falls by a single 1.2 dB step.
    ASSERT_GT (feed (0.0f, 20), 1);
    panel->timerCallback();
    for (const size_t column : { 50u, 100u, 400u })
        EXPECT_NEAR (analyser->liveDb[column], loud[column] - 1.2f, 1e-4f)
            << "several silent spectra, one tick: the latest is handed on once and the curve falls one step";

    auto* bypass = findChild<juce::TextButton> (*panel, "Bypass");
    auto* mute = findChild<juce::TextButton> (*panel, "Mute");
    struct Case
    {
        bool bypassOn, muteOn, paused;
    };
    const Case cases[] = { { false, false, false }, { true, false, true }, { true, true, true },
                           { false, true, true }, { false, false, false } };
    for (const auto& c : cases)
    {
        // States are set without notification, so the parameters are left alone; the tick reads
        // the button states and pauses when either is on.
        bypass->setToggleState (c.bypassOn, juce::dontSendNotification);
        mute->setToggleState (c.muteOn, juce::dontSendNotification);
        panel->timerCallback();
        EXPECT_EQ (analyser->isPaused(), c.paused) << "bypass " << c.bypassOn << ", mute " << c.muteOn;
    }
}
