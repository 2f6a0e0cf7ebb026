/*
 * Tests MainPanelLiveModel, the logic behind the panel's live items, by feeding it hand-made
 * engine snapshots under a clock the test controls. Each update returns which items need
 * repainting. The model keeps what is shown: the feedback light with its 1500 ms hold, per-channel
 * meter flags, notch counts, the clamped gain reduction, and the serial of the last spectrum
 * handed on. takeBaseline records the counters seen before the panel opened, so only later
 * interventions light anything.
 */
#include "ui/MainPanelLiveModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
/** A snapshot with the given counters, channels, gain reduction and notch counts. */
EngineSnapshot makeSnapshot (int interventions, std::array<int32_t, 2> channelCounts, int numChannels = 2,
                             float grDb = 0.0f, int fixed = 0, int dynamic = 0)
{
    // Active slots are filled from index 0, fixed ones first and dynamic ones after, e.g. fixed 3
    // and dynamic 5 mark slots 0 to 7 active with 0 to 2 fixed.
    EngineSnapshot s;
    s.interventionCount = interventions;
    s.channelInterventionCounts = channelCounts;
    s.numChannels = numChannels;
    s.expanderGainDb = grDb;
    size_t slot = 0;
    for (int i = 0; i < fixed; ++i, ++slot)
    {
        s.slots[slot].active = true;
        s.slots[slot].fixed = true;
    }
    for (int i = 0; i < dynamic; ++i, ++slot)
        s.slots[slot].active = true;
    return s;
}

// One timer tick: the clock and counters going in, then the expected light, repaint and
// per-channel flags.
struct Tick
{
    double nowMs;
    int interventions;
    std::array<int32_t, 2> channelCounts;
    // Expected.
    bool lit;
    bool repaintLed;
    std::array<bool, 2> flags;
    const char* what;
};
} // namespace

// The light is never lit by what the engine counted before the panel opened, lights on
// the tick that sees a new intervention, and stays lit until 1500 ms after the last one.
TEST (MainPanelLiveModel, FeedbackLightHoldAndMeterFlagsTickByTick)
{
    double nowMs = 0.0;
    // The clock is read through the lambda, so changing nowMs moves the model's time.
    MainPanelLiveModel model ([&nowMs] { return nowMs; });
    // Seven interventions, five left and two right, already counted, so the opening tick must not
    // light.
    model.takeBaseline (makeSnapshot (7, { 5, 2 }));

    // Hold trace: lit at 100 ms, then extended by the ring at 1100 ms to 1100 + 1500 = 2600 ms, so
    // 2599 is still lit and 2600 goes dark. The LED repaints only when its lit state changes.
    const Tick ticks[] = {
        { 0.0, 7, { 5, 2 }, false, false, { false, false }, "opening: earlier detections light nothing" },
        { 40.0, 7, { 5, 2 }, false, false, { false, false }, "quiet" },
        { 100.0, 8, { 6, 2 }, true, true, { true, false }, "first intervention, left channel" },
        { 140.0, 8, { 6, 2 }, true, false, { false, false }, "held: no repaint, flags only on the change" },
        { 1100.0, 9, { 6, 3 }, true, false, { false, true }, "second intervention 1000 ms later restarts the hold" },
        { 1599.0, 9, { 6, 3 }, true, false, { false, false }, "past the first hold, still lit by the second" },
        { 2599.0, 9, { 6, 3 }, true, false, { false, false }, "1 ms before 2500 ms from the first" },
        { 2600.0, 9, { 6, 3 }, false, true, { false, false }, "off exactly 1500 ms after the last" },
        { 2640.0, 9, { 6, 3 }, false, false, { false, false }, "off: no further repaint" },
        { 2680.0, 10, { 7, 4 }, true, true, { true, true }, "a ring on both channels flags both" },
    };

    for (const auto& t : ticks)
    {
        nowMs = t.nowMs;
        // Flags rise only for a channel whose counter moved since the previous tick, so at 140 ms,
        // with the same counts, both are false.
        const auto tick = model.update (makeSnapshot (t.interventions, t.channelCounts));
        EXPECT_EQ (model.isLedLit(), t.lit) << t.what;
        EXPECT_EQ (tick.repaintFeedbackLed, t.repaintLed) << t.what;
        EXPECT_EQ (tick.channelFeedbackFlags, t.flags) << t.what;
        EXPECT_TRUE (tick.stereo) << t.what;
    }
}

TEST (MainPanelLiveModel, MonoSnapshotsAreNotStereo)
{
    MainPanelLiveModel model ([] { return 0.0; });
    // One channel is not stereo even though the counters array has two entries.
    EXPECT_FALSE (model.update (makeSnapshot (0, { 1, 0 }, 1)).stereo);
    EXPECT_TRUE (model.update (makeSnapshot (0, { 1, 0 }, 2)).stereo);
}

TEST (MainPanelLiveModel, CountsAreHiddenUntilTheFirstTickThenRepaintOnlyOnAChange)
{
    MainPanelLiveModel model ([] { return 0.0; });
    // -1 means no count has been shown yet.
    EXPECT_EQ (model.getFixedCount(), -1);
    EXPECT_EQ (model.getDynamicCount(), -1);

    struct Case
    {
        int fixed, dynamic;
        bool repaint;
        const char* what;
    };
    // A change in either count repaints, not just a change in the total: 3 + 5 to 4 + 4 repaints.
    const Case cases[] = {
        { 0, 0, true, "the first tick always shows the counts" },
        { 0, 0, false, "unchanged" },
        { 3, 5, true, "3 fixed, 5 dynamic" },
        { 3, 5, false, "unchanged" },
        { 4, 4, true, "same total, different split" },
        { 0, 0, true, "cleared" },
    };
    for (const auto& c : cases)
    {
        const auto tick = model.update (makeSnapshot (0, { 0, 0 }, 2, 0.0f, c.fixed, c.dynamic));
        EXPECT_EQ (tick.repaintCounts, c.repaint) << c.what;
        EXPECT_EQ (model.getFixedCount(), c.fixed) << c.what;
        EXPECT_EQ (model.getDynamicCount(), c.dynamic) << c.what;
    }

    // A slot marked fixed but not active is no notch.
    auto s = makeSnapshot (0, { 0, 0 }, 2, 0.0f, 0, 0);
    // Fixed without active is not counted, so the counts stay 0 and nothing repaints.
    s.slots[5].fixed = true;
    EXPECT_FALSE (model.update (s).repaintCounts);
    EXPECT_EQ (model.getFixedCount(), 0);
}

TEST (MainPanelLiveModel, GainReductionRepaintsOnlyForAVisibleStep)
{
    MainPanelLiveModel model ([] { return 0.0; });
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        float engineDb;
        bool repaint;
        float shownDb;
        int barWidth;  // of the 142-pixel track
        const char* what;
    };
    // The bar fills in proportion to the reduction over 15 dB, truncated: -1 dB gives 142/15 =
    // 9.47, so 9 px, and -1.06 gives 10.03, so 10. The shown value moves only when the model
    // repaints, so -1.05 keeps showing -1.0.
    const Case cases[] = {
        { 0.0f, false, 0.0f, 0, "0 dB at the start" },
        { -0.04f, false, 0.0f, 0, "-0.04 dB is too small a move" },
        { -0.05f, true, -0.05f, 0, "-0.05 dB repaints; the bar truncates to 0 px" },
        { -1.0f, true, -1.0f, 9, "-1 dB" },
        { -1.05f, false, -1.0f, 9, "-1.0 to -1.05 dB does not repaint" },
        { -1.06f, true, -1.06f, 10, "-1.06 dB does" },
        { -7.5f, true, -7.5f, 71, "half the range fills 71 px" },
        { -20.0f, true, -15.0f, 142, "beyond -15 dB: the full bar" },
        { -15.0f, false, -15.0f, 142, "-15 dB after the clamp: nothing moved" },
        { nan, true, 0.0f, 0, "not a number shows 0 dB" },
        { -inf, false, 0.0f, 0, "infinite shows 0 dB too" },
        { 3.0f, false, 0.0f, 0, "a gain above 0 dB is clamped to 0" },
    };
    // A non-finite or positive gain falls back to 0 dB; -inf after NaN shows the same 0, so it
    // needs no repaint.
    for (const auto& c : cases)
    {
        const auto tick = model.update (makeSnapshot (0, { 0, 0 }, 2, c.engineDb));
        EXPECT_EQ (tick.repaintGainReduction, c.repaint) << c.what;
        EXPECT_FLOAT_EQ (model.getGainReductionDb(), c.shownDb) << c.what;
        EXPECT_EQ (MainPanelLiveModel::gainReductionBarWidth (model.getGainReductionDb(), 142), c.barWidth) << c.what;
    }
}

TEST (MainPanelLiveModel, SpectrumIsHandedOnOnlyForANewSerial)
{
    MainPanelLiveModel model ([] { return 0.0; });
    struct Case
    {
        bool fetched;
        int serial;
        bool handed;
        const char* what;
    };
    // A failed fetch does not record its serial, so serial 3 is still new when it later arrives
    // fetched.
    const Case cases[] = {
        { false, 0, false, "no spectrum yet" },
        { true, 1, true, "the first spectrum" },
        { true, 1, false, "the same spectrum again" },
        { true, 2, true, "a new one" },
        { false, 3, false, "a failed fetch hands nothing, whatever its serial" },
        { true, 3, true, "the serial missed above is still new" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (model.acceptSpectrum (c.fetched, c.serial), c.handed) << c.what;
    EXPECT_EQ (model.getLastSpectrumSerial(), 3);
}
