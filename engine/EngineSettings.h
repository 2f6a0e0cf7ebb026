#pragma once

#include <cstdint>

/** The per-block settings the processor hands to the engine (clamped there). */
struct EngineSettings
{
    double strength = 0.6;     // 0..1
    int32_t sensitivity = 1;   // 0 "Low", 1 "Medium", 2 "High"
    double noiseDb = 0.0;      // -15..0, 0 = expander off
    bool ringout = false;
    bool lockFixed = false;
    bool bypass = false;
    bool mute = false;
};
