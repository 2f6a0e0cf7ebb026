/*
 * Turns successive engine snapshots into repaint decisions. update compares each snapshot with
 * what the previous call, or takeBaseline, kept: the intervention counters, the active-slot counts
 * and the clamped gain reduction. acceptSpectrum tracks the spectrum serial on its own, and
 * gainReductionBarWidth maps the kept dB onto pixels.
 */
#include "MainPanelLiveModel.h"

#include <juce_core/juce_core.h>

#include <cmath>

MainPanelLiveModel::MainPanelLiveModel (Clock clockMs) : clock (std::move (clockMs))
{
    if (! clock)
        clock = [] { return juce::Time::getMillisecondCounterHiRes(); };
}

void MainPanelLiveModel::takeBaseline (const EngineSnapshot& snapshot) noexcept
{
    lastInterventionCount = snapshot.interventionCount;
    lastChannelInterventionCounts = snapshot.channelInterventionCounts;
}

MainPanelTick MainPanelLiveModel::update (const EngineSnapshot& snapshot)
{
    MainPanelTick tick;

    // Every new intervention restarts the hold; the clock is read again for the decision.
    if (snapshot.interventionCount != lastInterventionCount)
    {
        lastInterventionCount = snapshot.interventionCount;
        // The hold runs from the latest counter change, so a counter that moves every tick keeps
        // the light on.
        ledOffTimeMs = clock() + ledHoldMs;
    }
    const bool lit = ledOffTimeMs > clock();
    if (lit != ledLit)
    {
        ledLit = lit;
        tick.repaintFeedbackLed = true;
    }

    for (size_t c = 0; c < 2; ++c)
    {
        // A meter flag is true only on the tick its channel's counter moved; unlike the light, it
        // has no hold.
        tick.channelFeedbackFlags[c] = snapshot.channelInterventionCounts[c] != lastChannelInterventionCounts[c];
        lastChannelInterventionCounts[c] = snapshot.channelInterventionCounts[c];
    }
    tick.stereo = snapshot.numChannels >= 2;

    int fixed = 0, dynamic = 0;
    for (const auto& slot : snapshot.slots)
        if (slot.active)
            ++(slot.fixed ? fixed : dynamic);
    if (fixed != fixedCount || dynamic != dynamicCount)
    {
        fixedCount = fixed;
        dynamicCount = dynamic;
        tick.repaintCounts = true;
    }

    // Movements under 0.05 dB are not worth a repaint.
    const float target = std::isfinite (snapshot.expanderGainDb)
                             ? juce::jlimit (grFloorDb, 0.0f, snapshot.expanderGainDb)
                             : 0.0f;
    // A non-finite gain counts as 0 dB. Clamping to -15 dB means -20 shows as -15, and a later
    // -14.97 differs by only 0.03 and is not repainted.
    if (std::abs (target - grDb) >= grRepaintStepDb)
    {
        grDb = target;
        tick.repaintGainReduction = true;
    }

    return tick;
}

bool MainPanelLiveModel::acceptSpectrum (bool fetched, int serial) noexcept
{
    if (! fetched || serial == lastSpectrumSerial)
        return false;
    lastSpectrumSerial = serial;
    return true;
}

int MainPanelLiveModel::gainReductionBarWidth (float gainReductionDb, int trackWidth) noexcept
{
    // The width is linear down to the floor: -7.5 dB on a 142 px track gives 71 px. Anything under
    // 1 px, including 0 dB, draws nothing.
    const auto width = static_cast<int> (-gainReductionDb / -grFloorDb * static_cast<float> (trackWidth));
    return width < 1 ? 0 : width;
}
