#pragma once

#include "engine/FeedbackEngine.h"

/** Lets tests reach the engine's private members. Only tests include this. */
struct FeedbackEngineProbe
{
    static auto& strength (FeedbackEngine& e) { return e.strength; }
    static auto& sensitivity (FeedbackEngine& e) { return e.sensitivity; }
    static auto& noiseDb (FeedbackEngine& e) { return e.noiseDb; }
    static auto& ringout (FeedbackEngine& e) { return e.ringout; }
    static auto& lockFixed (FeedbackEngine& e) { return e.lockFixed; }
    static auto& bypass (FeedbackEngine& e) { return e.bypass; }
    static auto& mute (FeedbackEngine& e) { return e.mute; }
    static auto& resetRequest (FeedbackEngine& e) { return e.resetRequest; }

    static int maxBlockSize (const FeedbackEngine& e) { return e.maxBlockSize; }
    static double rampPerSample (const FeedbackEngine& e) { return e.rampPerSample; }

    static auto& monoFifo (FeedbackEngine& e) { return e.monoFifo; }
    static auto& leftFifo (FeedbackEngine& e) { return e.leftFifo; }
    static auto& rightFifo (FeedbackEngine& e) { return e.rightFifo; }
    static auto& commandQueue (FeedbackEngine& e) { return e.commandQueue; }

    static auto& notchBank (FeedbackEngine& e) { return e.notchBank; }
    static auto& slotManager (FeedbackEngine& e) { return e.slotManager; }
};
