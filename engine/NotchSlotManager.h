#pragma once

#include "DetectorTypes.h"
#include "EngineRecords.h"
#include "FixedNotchText.h"

#include <cstdint>
#include <vector>

/** A recently cut frequency, so that a ring that returns resumes its count. */
struct CutHistoryEntry
{
    double frequencyHz = 0.0;
    int32_t repetitions = 0;  // the largest count remembered for this frequency
    double timeSec = 0.0;     // clockSec when last written
};

/**
    Decides once per spectrum what the 24 notches should be: places a notch on each new
    confirmed ring (recycling the least valuable dynamic notch when full), deepens it on
    every further confirmation down to the depth limit, fixes notches under ring-out,
    releases unconfirmed dynamic notches at a rate set by how often their ring came back,
    and remembers recently cut frequencies. Not thread-safe: every call happens under the
    engine mutex.
*/
class NotchSlotManager
{
public:
    static constexpr int maxFixedNotches = 8;
    static constexpr size_t maxCutHistory = 64;
    static constexpr double freeAboveDb = -0.05;  // a released notch this shallow is gone

    /** One call per spectrum; dtSec = hop / sample rate. Commands for changed slots. */
    std::vector<NotchCommand> update (const std::vector<DetectedPeak>& peaks, double dtSec);

    /** Empties the dynamic slots (every slot with includeFixed) and forgets the cut history. */
    std::vector<NotchCommand> clearSlots (bool includeFixed);

    /** Replaces every fixed notch by up to 8 of the given ones; commands for all 24 slots. */
    std::vector<NotchCommand> setFixedNotches (const std::vector<FixedNotch>& notches);

    std::vector<FixedNotch> getFixedNotches() const;

    /** The 24 slots as commands, slot 0 first. */
    std::vector<NotchCommand> allSlotCommands() const;

    /** The nearest active slot within matchOctaves whose notch the rate carries, or -1. */
    int findMatchingSlot (double frequencyHz) const noexcept;
    int chooseSlotForNew() const noexcept;
    int chooseSlotForFixed() const noexcept;
    void rememberCut (const NotchSlot& slot);

    double depthLimitDb() const noexcept;
    int countFixed() const noexcept;

    double newNotchQ = 20.0;
    double firstCutDb = -12.0;
    double deepenStepDb = -6.0;
    double fullDepthDb = -30.0;
    double minDepthDb = -6.0;
    double releaseDbPerSecond = 0.25;
    double matchOctaves = 1.0 / 24.0;
    double fewRepetitionsFactor = 4.0;
    double manyRepetitionsFactor = 0.2;
    int32_t manyRepetitionsThreshold = 3;
    double reHitSeconds = 1.0;
    double historySeconds = 600.0;
    double strength = 0.6;
    bool ringout = false;
    bool lockFixed = false;
    double sampleRate = 48000.0;  // the notch bank's, written by the engine's prepare
    uint64_t serialCounter = 0;
    double clockSec = 0.0;
    std::vector<CutHistoryEntry> cutHistory;  // oldest first
    NotchSlotArray slots {};

private:
    static NotchCommand commandFor (int index, const NotchSlot& slot) noexcept;
    static double octavesApart (double a, double b) noexcept;
};
