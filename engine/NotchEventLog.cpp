/*
 * Turns changes in the notch slots into history events and keeps them. diffSlots compares two slot
 * snapshots and classifies each slot's change. NotchEventLog::push stamps the events with serial
 * and time and appends them to a capped deque. getSince reads from that deque by serial. Serials
 * only grow, which the binary search in getSince relies on.
 */
#include "NotchEventLog.h"

#include <algorithm>

namespace
{
// Changes of half a decibel or less are ramp noise, not worth a line in the history.
constexpr double deepenedAtLeastDb = 0.5;
}

std::vector<NotchEvent> diffSlots (const NotchSlotArray& before, const NotchSlotArray& after, bool cleared)
{
    std::vector<NotchEvent> events;

    for (int i = 0; i < numNotchSlots; ++i)
    {
        const auto& b = before[static_cast<size_t> (i)];
        const auto& a = after[static_cast<size_t> (i)];

        NotchEvent e;
        e.slot = i;

        // The tests run in priority order, so each slot yields at most one event. For example, a
        // new placement that is also fixed is reported only as recycled.
        if (! b.active && ! a.active)
            continue;

        if (! b.active)
        {
            e.type = created;
            e.frequencyHz = a.frequencyHz;
            e.gainDb = a.gainDb;
            e.fixed = a.fixed;
        }
        else if (! a.active)
        {
            // The caller's flag decides whether a slot that went inactive is logged as cleared or
            // as released.
            e.type = cleared ? NotchEventType::cleared : released;
            e.frequencyHz = b.frequencyHz;
            e.gainDb = b.gainDb;
            e.fixed = b.fixed;
        }
        else if (a.placementSerial != b.placementSerial)
        {
            e.type = recycled;
            e.frequencyHz = a.frequencyHz;
            e.gainDb = a.gainDb;
            e.previousFrequencyHz = b.frequencyHz;
            e.fixed = a.fixed;
        }
        else if (! b.fixed && a.fixed)
        {
            e.type = madeFixed;
            e.frequencyHz = a.frequencyHz;
            e.gainDb = a.gainDb;
            e.fixed = true;
        }
        else if (a.gainDb < b.gainDb - deepenedAtLeastDb)
        {
            e.type = deepened;
            e.frequencyHz = a.frequencyHz;
            e.gainDb = a.gainDb;
            e.fixed = a.fixed;
        }
        else
        {
            continue;
        }

        events.push_back (e);
    }

    return events;
}

void NotchEventLog::push (std::vector<NotchEvent> newEvents, double timeMs)
{
    for (auto& event : newEvents)
    {
        event.serial = ++lastSerial;
        event.timeMs = timeMs;
        // Only created and recycled events count as cuts. Events dropped later by the cap stay
        // counted.
        if (event.type == created || event.type == recycled)
            ++sessionCutCount;

        events.push_back (event);
        // Trimming from the front keeps the deque in rising serial order.
        if (events.size() > maxEvents)
            events.pop_front();
    }
}

std::vector<NotchEvent> NotchEventLog::getSince (uint64_t serial) const
{
    // Serials rise along the deque, so the newer ones are a tail.
    const auto first = std::upper_bound (events.begin(), events.end(), serial,
                                         [] (uint64_t s, const NotchEvent& e) { return s < e.serial; });
    return { first, events.end() };
}
