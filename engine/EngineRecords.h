#pragma once

#include <array>
#include <cstdint>

// Plain records through which the engine's state crosses threads: the analysis side
// keeps NotchSlots and NotchEvents, the audio side receives NotchCommands, and the
// user interface gets copies (EngineSnapshot).

inline constexpr int numNotchSlots = 24;

/** One of the slot manager's notch slots. An empty slot is the default value. */
struct NotchSlot
{
    bool active = false;
    bool fixed = false;          // never released or recycled
    double frequencyHz = 0.0;
    double q = 30.0;
    double gainDb = 0.0;         // 0 or negative
    uint64_t placementSerial = 0; // a change means the slot was recycled
    int32_t repetitions = 0;
    double lastHitSec = 0.0;     // slot manager clock of the last confirmation

    bool isDynamic() const noexcept { return active && ! fixed; }
};

/** A slot update for the audio thread. A slot outside 0..23 is ignored by the bank. */
struct NotchCommand
{
    int32_t slot = 0;
    bool active = false;         // false sends the slot's gain to 0 dB
    double frequencyHz = 1000.0;
    double q = 30.0;
    double gainDb = 0.0;
};

enum NotchEventType : int32_t
{
    created = 0,
    deepened = 1,
    recycled = 2,
    released = 3,
    madeFixed = 4,
    cleared = 5
};

/** One entry of the engine's event log. */
struct NotchEvent
{
    uint64_t serial = 0;          // 1, 2, 3... never reused
    double timeMs = 0.0;          // wall clock, ms since 1970-01-01 UTC
    int32_t type = created;       // a NotchEventType
    int32_t slot = 0;
    double frequencyHz = 0.0;
    double gainDb = 0.0;
    double previousFrequencyHz = 0.0; // for recycled: the frequency the slot held before
    bool fixed = false;
};

using NotchSlotArray = std::array<NotchSlot, numNotchSlots>;

/** The user interface's copy of the engine state. */
struct EngineSnapshot
{
    NotchSlotArray slots {};
    float expanderGainDb = 0.0f;
    double sampleRate = 48000.0;
    int64_t sessionCutCount = 0;
    int32_t numChannels = 1;
    std::array<float, 2> inputLevelDb { -120.0f, -120.0f };
    std::array<float, 2> outputLevelDb { -120.0f, -120.0f };
    int32_t interventionCount = 0;
    std::array<int32_t, 2> channelInterventionCounts { 0, 0 };
};
