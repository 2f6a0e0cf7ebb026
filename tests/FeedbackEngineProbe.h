/*
 * Gives tests direct references to FeedbackEngine's private settings atomics, audio-path state,
 * rings and analysis objects. A test can preset a value, as the clear-request test stores
 * resetRequest, or inspect state after process without the public API. The accessors returning
 * auto& hand back the member itself, so writing through them changes the engine; the analysis
 * accessors give const references or copies.
 */
#pragma once

#include "engine/FeedbackEngine.h"

/** Lets tests reach the engine's private members. Only for a test that drives the
    engine from one thread: nothing here takes the engine mutex. */
struct FeedbackEngineProbe
{
    // Settings and requests.
    static auto& strength (FeedbackEngine& e) { return e.strength; }
    static auto& sensitivity (FeedbackEngine& e) { return e.sensitivity; }
    static auto& noiseDb (FeedbackEngine& e) { return e.noiseDb; }
    static auto& ringout (FeedbackEngine& e) { return e.ringout; }
    static auto& lockFixed (FeedbackEngine& e) { return e.lockFixed; }
    static auto& bypass (FeedbackEngine& e) { return e.bypass; }
    static auto& mute (FeedbackEngine& e) { return e.mute; }
    static auto& resetRequest (FeedbackEngine& e) { return e.resetRequest; }

    // Audio path.
    static int maxBlockSize (const FeedbackEngine& e) { return e.maxBlockSize; }
    // Returned by value, as a copy of the ramp step rather than a handle to change it.
    static double rampPerSample (const FeedbackEngine& e) { return e.rampPerSample; }
    static auto& notchBank (FeedbackEngine& e) { return e.notchBank; }

    // Rings between the threads.
    static auto& monoFifo (FeedbackEngine& e) { return e.monoFifo; }
    static auto& leftFifo (FeedbackEngine& e) { return e.leftFifo; }
    static auto& rightFifo (FeedbackEngine& e) { return e.rightFifo; }
    static NotchCommandQueue& commandQueue (FeedbackEngine& e) { return e.commandQueue; }

    // Analysis side.
    static NotchSlotManager& slotManager (FeedbackEngine& e) { return e.slotManager; }
    static NotchEventLog& eventLog (FeedbackEngine& e) { return e.eventLog; }
    static const StftAnalyser& stft (FeedbackEngine& e) { return e.stft; }
    static const PeakDetector& detector (FeedbackEngine& e) { return e.detector; }
    static int32_t frameSerial (const FeedbackEngine& e) { return e.frameSerial; }
    static bool paused (const FeedbackEngine& e) { return e.paused; }
    // Returns the history of channel c, so c must be a valid channel index.
    static const std::vector<float>& channelHistory (const FeedbackEngine& e, size_t c) { return e.channelHistory[c]; }
    static size_t channelHistoryPos (const FeedbackEngine& e, size_t c) { return e.channelHistoryPos[c]; }
};
