#pragma once

#include "engine/FeedbackEngine.h"

/** Lets a test look at the engine's analysis side. Only for a test that drives the
    engine from one thread: nothing here takes the engine mutex. */
struct FeedbackEngineProbe
{
    static NotchSlotManager& slotManager (FeedbackEngine& e) { return e.slotManager; }
    static NotchCommandQueue& commandQueue (FeedbackEngine& e) { return e.commandQueue; }
    static NotchEventLog& eventLog (FeedbackEngine& e) { return e.eventLog; }
    static const StftAnalyser& stft (FeedbackEngine& e) { return e.stft; }
    static const PeakDetector& detector (FeedbackEngine& e) { return e.detector; }
    static int32_t frameSerial (const FeedbackEngine& e) { return e.frameSerial; }
    static bool paused (const FeedbackEngine& e) { return e.paused; }
    static const std::vector<float>& channelHistory (const FeedbackEngine& e, size_t c) { return e.channelHistory[c]; }
    static size_t channelHistoryPos (const FeedbackEngine& e, size_t c) { return e.channelHistoryPos[c]; }
};
