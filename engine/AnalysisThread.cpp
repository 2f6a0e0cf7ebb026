/*
 * Runs analysis steps in a loop until asked to exit, sleeping briefly whenever a step produced no
 * spectrum.
 */
#include "AnalysisThread.h"

#include "FeedbackEngine.h"

AnalysisThread::AnalysisThread (FeedbackEngine& engineToRun)
    : juce::Thread ("ZEQ analysis"), engine (engineToRun)
{
}

void AnalysisThread::run()
{
    while (! threadShouldExit())
        if (! engine.analyseStep())
            wait (idleWaitMs);  // interrupted by stopThread
}
