#pragma once

#include "UiTestSupport.h"

#include "engine/ZeqDefeedbackProcessor.h"

#include <cmath>
#include <functional>

namespace windowtest
{
/** A processor prepared at 48 kHz that plays a steady 1 kHz tone at -6 dBFS through
    processBlock, a little faster than real time, while the message loop runs (its
    analysis thread runs by itself after prepareToPlay). */
struct TonePlayer
{
    TonePlayer() { processor.prepareToPlay (48000.0, blockSize); }
    ~TonePlayer() { processor.releaseResources(); }

    /** Plays and lets the message loop run until the condition holds or the time is up. */
    bool playUntil (const std::function<bool()>& condition, int timeoutMs = 15000)
    {
        const auto start = juce::Time::getMillisecondCounter();
        while (juce::Time::getMillisecondCounter() - start < (juce::uint32) timeoutMs)
        {
            playBlocks (4);
            uitest::runMessageLoop (10);
            if (condition())
                return true;
        }
        return false;
    }

    void playBlocks (int count)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int b = 0; b < count; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto v = (float) (0.5 * std::sin (phase));
                phase = std::fmod (phase + juce::MathConstants<double>::twoPi * 1000.0 / 48000.0,
                                   juce::MathConstants<double>::twoPi);
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }
            processor.processBlock (buffer, midi);
        }
    }

    static constexpr int blockSize = 512;
    ZeqDefeedbackProcessor processor;
    double phase = 0.0;
};
} // namespace windowtest
