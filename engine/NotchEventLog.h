#pragma once

#include "EngineRecords.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

/** The events of a change from one set of slots to the next, at most one per slot, in
    slot order; serial and time are left for the log to set. */
std::vector<NotchEvent> diffSlots (const NotchSlotArray& before, const NotchSlotArray& after, bool cleared);

/** The engine's bounded event log. Not thread-safe: used under the engine mutex. */
class NotchEventLog
{
public:
    /** Gives each event the next serial and the time, and drops the oldest beyond maxEvents. */
    void push (std::vector<NotchEvent> newEvents, double timeMs);

    /** Copies of the held events newer than the given serial, oldest first. */
    std::vector<NotchEvent> getSince (uint64_t serial) const;

    size_t maxEvents = 512;
    std::deque<NotchEvent> events;
    uint64_t lastSerial = 0;
    int64_t sessionCutCount = 0;  // created and recycled events since construction
};
