#pragma once

#include "engine/EngineRecords.h"

#include <array>
#include <functional>

/** What one 40 ms tick of the main panel found changed: which rectangles to repaint and
    what to hand the meters and the mini analyser. */
struct MainPanelTick
{
    bool repaintFeedbackLed = false;
    bool repaintCounts = false;
    bool repaintGainReduction = false;
    bool stereo = false;
    std::array<bool, 2> channelFeedbackFlags { false, false };  // the same pair for both meters
};

/**
    The main panel's live-update decisions, apart from any drawing: the feedback light's
    1.5 s hold, the filter counts, the gain reduction shown and the spectrum serial.
    The clock (high-resolution milliseconds) is injected so the hold can be tested
    without waiting. Message thread; allocates nothing after construction.
*/
class MainPanelLiveModel
{
public:
    using Clock = std::function<double()>;

    static constexpr double ledHoldMs = 1500.0;
    static constexpr float grFloorDb = -15.0f;
    static constexpr float grRepaintStepDb = 0.05f;

    /** With no clock, the framework's high-resolution millisecond counter. */
    explicit MainPanelLiveModel (Clock clockMs = {});

    /** Takes the intervention counters the engine had already counted, so that opening
        the panel lights neither the light nor a meter. */
    void takeBaseline (const EngineSnapshot& snapshot) noexcept;

    /** One tick's decisions from a fresh snapshot, in the panel's order: light, meter
        flags, counts, gain reduction. */
    MainPanelTick update (const EngineSnapshot& snapshot);

    /** True when a spectrum was fetched and its serial is new; the serial is then kept. */
    bool acceptSpectrum (bool fetched, int serial) noexcept;

    bool isLedLit() const noexcept { return ledLit; }
    int getFixedCount() const noexcept { return fixedCount; }      // -1 before the first tick
    int getDynamicCount() const noexcept { return dynamicCount; }  // -1 before the first tick
    float getGainReductionDb() const noexcept { return grDb; }
    int getLastSpectrumSerial() const noexcept { return lastSpectrumSerial; }

    /** The width in pixels of the gain-reduction bar in a track this wide. */
    static int gainReductionBarWidth (float gainReductionDb, int trackWidth) noexcept;

private:
    Clock clock;
    int lastSpectrumSerial = 0;
    int lastInterventionCount = 0;
    std::array<int, 2> lastChannelInterventionCounts { 0, 0 };
    double ledOffTimeMs = 0.0;
    bool ledLit = false;
    float grDb = 0.0f;
    int fixedCount = -1;
    int dynamicCount = -1;
};
