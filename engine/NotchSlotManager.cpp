/*
 * Keeps the 24 notch slots in step with detected peaks and turns changes into NotchCommands for
 * the filter bank. update first advances a clock and drops stale cut history. For each peak, it
 * either deepens the matching slot or places a new notch in a free or recycled slot. Last, it
 * releases dynamic slots that were not hit, and only slots marked changed produce commands.
 * rememberCut and cutHistory carry repetition counts past a notch's removal, so a returning ring
 * starts from its earlier count. clearSlots and setFixedNotches rewrite slots directly and return
 * commands that the caller must pass on to the bank.
 */
#include "NotchSlotManager.h"

#include "BiquadCoefficients.h"

#include <algorithm>
#include <cmath>

double NotchSlotManager::octavesApart (double a, double b) noexcept
{
    // The distance does not depend on order. Example: 1000 and 1030 Hz are about 0.043 octaves
    // apart, just over the 1/24 (about 0.042) match width.
    return std::abs (std::log2 (a / b));
}

NotchCommand NotchSlotManager::commandFor (int index, const NotchSlot& slot) noexcept
{
    return { index, slot.active, slot.frequencyHz, slot.q, slot.gainDb };
}

double NotchSlotManager::depthLimitDb() const noexcept
{
    // Strength scales the full depth, but the limit is never shallower than minDepthDb. Example:
    // strength 0.6 gives -18 dB, while strength 0.1 gives -6 dB, because -3 is shallower than -6.
    return std::min (fullDepthDb * strength, minDepthDb);
}

int NotchSlotManager::countFixed() const noexcept
{
    return static_cast<int> (std::count_if (slots.begin(), slots.end(),
                                            [] (const NotchSlot& s) { return s.active && s.fixed; }));
}

std::vector<NotchCommand> NotchSlotManager::update (const std::vector<DetectedPeak>& peaks, double dtSec)
{
    const double depthLimit = depthLimitDb();
    // A negative dt never moves the clock backwards.
    clockSec += std::max (dtSec, 0.0);

    std::erase_if (cutHistory, [this] (const CutHistoryEntry& e) { return clockSec - e.timeSec > historySeconds; });

    // hit marks slots confirmed in this spectrum; those slots are not released and gain at most
    // one repetition. changed marks slots that need a command.
    bool hit[numNotchSlots] {};
    bool changed[numNotchSlots] {};

    for (const auto& peak : peaks)
    {
        int i = findMatchingSlot (peak.frequencyHz);

        if (i >= 0)
        {
            auto& slot = slots[static_cast<size_t> (i)];

            // A repetition counts only if the last hit was at least reHitSeconds ago, and only
            // once per spectrum even when several peaks match the slot.
            if (! hit[i] && clockSec - slot.lastHitSec >= reHitSeconds)
                ++slot.repetitions;
            slot.lastHitSec = clockSec;
            hit[i] = true;

            // Under lockFixed a fixed notch still records the hit but keeps its gain.
            if (slot.fixed && lockFixed)
                continue;

            // A match never moves a notch; it only deepens it (or raises it to a
            // shallower limit after the strength was lowered).
            const double g = std::max (slot.gainDb + deepenStepDb, depthLimit);
            // Example with a -18 dB limit: -12 becomes -18. A later hit leaves -18 as it is and
            // sets no change.
            if (g != slot.gainDb)
            {
                slot.gainDb = g;
                changed[i] = true;
            }

            // Under ring-out a confirmed dynamic notch becomes fixed while fewer than 8 are fixed.
            if (ringout && ! lockFixed && ! slot.fixed && countFixed() < maxFixedNotches)
            {
                slot.fixed = true;
                changed[i] = true;
            }
            continue;
        }

        i = chooseSlotForNew();
        if (i < 0)
            continue;  // every slot is fixed

        // Here <= maxFixedNotches - 1 is the same test as < maxFixedNotches.
        const bool makeFixed = ringout && ! lockFixed && countFixed() <= maxFixedNotches - 1;
        auto& slot = slots[static_cast<size_t> (i)];

        // The slot is active only when it is recycled. Its count is saved before the slot is
        // overwritten.
        if (slot.active)
            rememberCut (slot);

        int32_t remembered = 0;
        const auto entry = std::find_if (cutHistory.begin(), cutHistory.end(), [&] (const CutHistoryEntry& e)
                                         { return octavesApart (peak.frequencyHz, e.frequencyHz) < matchOctaves; });
        // Only the first nearby history entry is used, and it is removed, so the count lives in
        // the slot and is not also kept in the history.
        if (entry != cutHistory.end())
        {
            remembered = entry->repetitions;
            cutHistory.erase (entry);
        }

        slot.active = true;
        slot.fixed = makeFixed;
        slot.frequencyHz = peak.frequencyHz;
        slot.q = newNotchQ;
        // The first cut is -12 dB, or the limit if the limit is shallower, e.g. -6.
        slot.gainDb = std::max (firstCutDb, depthLimit);
        slot.placementSerial = ++serialCounter;
        slot.repetitions = remembered + 1;
        slot.lastHitSec = clockSec;
        hit[i] = true;
        changed[i] = true;
    }

    // Release happens only when time advanced, so a call with dt 0 never releases anything.
    if (dtSec > 0.0)
    {
        for (int i = 0; i < numNotchSlots; ++i)
        {
            auto& slot = slots[static_cast<size_t> (i)];
            if (! slot.isDynamic() || hit[i])
                continue;

            // A ring that keeps coming back is released ever more slowly.
            double factor = 1.0;
            if (slot.repetitions >= manyRepetitionsThreshold)
                factor = manyRepetitionsFactor;
            else if (slot.repetitions < 2)
                factor = fewRepetitionsFactor;

            // Example at 0.25 dB/s: a slot with one repetition rises 1 dB/s, from -12 to -0.05 in
            // about 12 s. A slot with 3 or more repetitions rises 0.05 dB/s.
            slot.gainDb += releaseDbPerSecond * factor * dtSec;
            changed[i] = true;

            // Once the gain is at -0.05 dB or shallower, the slot is freed and its count is
            // remembered.
            if (slot.gainDb >= freeAboveDb)
            {
                rememberCut (slot);
                slot = NotchSlot {};
            }
        }
    }

    std::vector<NotchCommand> commands;
    // Commands go out in slot order, one for each changed slot.
    for (int i = 0; i < numNotchSlots; ++i)
        if (changed[i])
            commands.push_back (commandFor (i, slots[static_cast<size_t> (i)]));
    return commands;
}

int NotchSlotManager::findMatchingSlot (double frequencyHz) const noexcept
{
    // Starting from matchOctaves means only strictly closer slots match. On a tie the lower index
    // wins.
    double best = matchOctaves;
    int result = -1;

    for (int i = 0; i < numNotchSlots; ++i)
    {
        // A notch the rate cannot carry is kept but cuts nothing, so it covers no ring: a
        // ring next to it must get a notch of its own.
        const auto& slot = slots[static_cast<size_t> (i)];
        if (! slot.active || ! canDesignPeakingEq (sampleRate, slot.frequencyHz))
            continue;

        const double d = octavesApart (frequencyHz, slot.frequencyHz);
        if (d < best)
        {
            best = d;
            result = i;
        }
    }
    return result;
}

int NotchSlotManager::chooseSlotForNew() const noexcept
{
    for (int i = 0; i < numNotchSlots; ++i)
        if (! slots[static_cast<size_t> (i)].active)
            return i;

    // The least valuable dynamic notch: fewest repetitions, then the shallowest cut,
    // then the oldest placement.
    int victim = -1;
    for (int i = 0; i < numNotchSlots; ++i)
    {
        const auto& s = slots[static_cast<size_t> (i)];
        if (s.fixed)
            continue;
        if (victim < 0)
        {
            victim = i;
            continue;
        }
        const auto& v = slots[static_cast<size_t> (victim)];
        if (s.repetitions != v.repetitions ? s.repetitions < v.repetitions
            : s.gainDb != v.gainDb         ? s.gainDb > v.gainDb
                                           : s.placementSerial < v.placementSerial)
            victim = i;
    }
    // The result is -1 only when every slot is active and fixed.
    return victim;
}

int NotchSlotManager::chooseSlotForFixed() const noexcept
{
    for (int i = 0; i < numNotchSlots; ++i)
        if (! slots[static_cast<size_t> (i)].active)
            return i;

    int oldest = -1;
    for (int i = 0; i < numNotchSlots; ++i)
    {
        const auto& s = slots[static_cast<size_t> (i)];
        // The earliest-placed dynamic notch is replaced. Fixed slots are never replaced, and -1
        // means all slots are fixed.
        if (! s.fixed && (oldest < 0 || s.placementSerial < slots[static_cast<size_t> (oldest)].placementSerial))
            oldest = i;
    }
    return oldest;
}

void NotchSlotManager::rememberCut (const NotchSlot& slot)
{
    // A slot with no repetitions leaves nothing in the history.
    if (slot.repetitions <= 0)
        return;

    for (auto& entry : cutHistory)
    {
        if (octavesApart (slot.frequencyHz, entry.frequencyHz) < matchOctaves)
        {
            // Merging keeps the larger count and refreshes the time, so the entry lives another
            // historySeconds.
            entry.repetitions = std::max (entry.repetitions, slot.repetitions);
            entry.timeSec = clockSec;
            return;
        }
    }

    cutHistory.push_back ({ slot.frequencyHz, slot.repetitions, clockSec });
    // Beyond 64 entries the oldest one, at the front, is dropped.
    if (cutHistory.size() > maxCutHistory)
        cutHistory.erase (cutHistory.begin());
}

std::vector<NotchCommand> NotchSlotManager::clearSlots (bool includeFixed)
{
    cutHistory.clear();

    std::vector<NotchCommand> commands;
    for (int i = 0; i < numNotchSlots; ++i)
    {
        auto& slot = slots[static_cast<size_t> (i)];
        if (slot.active && (includeFixed || ! slot.fixed))
        {
            slot = NotchSlot {};
            // The command is built from the reset slot, so the bank receives the reset values.
            commands.push_back (commandFor (i, slot));
        }
    }
    return commands;
}

std::vector<NotchCommand> NotchSlotManager::setFixedNotches (const std::vector<FixedNotch>& notches)
{
    // Every fixed slot is emptied first, so those slots are free for the new set.
    for (auto& slot : slots)
        if (slot.fixed)
            slot = NotchSlot {};

    int placed = 0;
    for (const auto& notch : notches)
    {
        // At most 8 notches are placed. Extra entries are ignored.
        if (placed >= maxFixedNotches)
            break;

        const int i = chooseSlotForFixed();
        if (i < 0)
            break;

        // A restored fixed notch is a new placement, also when it takes the slot of a
        // dynamic notch: it starts with no repetitions and no last hit.
        auto& slot = slots[static_cast<size_t> (i)];
        slot = NotchSlot {};
        slot.active = true;
        slot.fixed = true;
        slot.frequencyHz = notch.frequencyHz;
        slot.q = notch.q;
        // A boost, a NaN or an infinite gain gives 0 dB: a fixed notch only ever cuts,
        // and by a finite amount.
        slot.gainDb = std::isfinite (notch.gainDb) ? std::min (notch.gainDb, 0.0) : 0.0;
        slot.placementSerial = ++serialCounter;
        ++placed;
    }

    // Commands cover every slot, because emptied fixed slots that got no replacement also need
    // their command.
    return allSlotCommands();
}

std::vector<FixedNotch> NotchSlotManager::getFixedNotches() const
{
    std::vector<FixedNotch> result;
    for (const auto& slot : slots)
        if (slot.active && slot.fixed)
            result.push_back ({ slot.frequencyHz, slot.q, slot.gainDb });
    return result;
}

std::vector<NotchCommand> NotchSlotManager::allSlotCommands() const
{
    std::vector<NotchCommand> commands;
    commands.reserve (numNotchSlots);
    for (int i = 0; i < numNotchSlots; ++i)
        commands.push_back (commandFor (i, slots[static_cast<size_t> (i)]));
    return commands;
}
