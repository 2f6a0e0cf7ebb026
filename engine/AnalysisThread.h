#pragma once

#include <juce_core/juce_core.h>

class FeedbackEngine;

/** Runs one analysis step after another; waits 5 ms whenever a step finds no new
    spectrum. Started by prepareToPlay, stopped by releaseResources, the next
    prepareToPlay and the processor's destructor. */
class AnalysisThread : public juce::Thread
{
public:
    static constexpr double idleWaitMs = 5.0;

    explicit AnalysisThread (FeedbackEngine& engineToRun);
    ~AnalysisThread() override = default;

    void run() override;

private:
    FeedbackEngine& engine;
};
