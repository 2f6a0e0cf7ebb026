// The processor's three threads at once: the real analysis thread, an audio thread
// calling processBlock, and a user-interface thread polling the getters, clearing the
// notches and storing fixed ones. Run under ThreadSanitizer, any unguarded access
// between them is reported.

#include "engine/ZeqDefeedbackProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double toneHz = 1000.0;
constexpr double audioSeconds = 4.0;

bool hasNotchNear (const EngineSnapshot& snapshot, double frequencyHz)
{
    for (const auto& slot : snapshot.slots)
        if (slot.active && std::abs (std::log2 (slot.frequencyHz / frequencyHz)) < 1.0 / 24.0)
            return true;
    return false;
}

TEST (ConcurrencyAnalysis, AudioAnalysisAndGettersRunTogether)
{
    ZeqDefeedbackProcessor processor;
    ASSERT_EQ (processor.getTotalNumInputChannels(), 2);
    processor.prepareToPlay (sampleRate, blockSize);  // starts the analysis thread
    auto& engine = processor.engine;
    auto* bypassParameter = processor.parameters.getParameter ("bypass");
    ASSERT_NE (bypassParameter, nullptr);

    constexpr int numBlocks = static_cast<int> (audioSeconds * sampleRate / blockSize);
    std::atomic<int> blocksDone { 0 };

    // A steady tone in both channels: confirmed as a ring and notched, again after every clear.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        int64_t sampleClock = 0;

        for (int b = 0; b < numBlocks; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto x = static_cast<float> (0.4 * std::sin (2.0 * std::numbers::pi * toneHz
                                                                   * static_cast<double> (sampleClock + i) / sampleRate));
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, 0.8f * x);
            }
            sampleClock += blockSize;

            processor.processBlock (buffer, midi);
            blocksDone.store (b + 1);

            // About four times real time: the analysis keeps up without a real device.
            std::this_thread::sleep_for (std::chrono::microseconds (2500));
        }
    });

    int polls = 0, spectraSeen = 0, createdSeen = 0, serialErrors = 0, spectrumSizeErrors = 0;
    uint64_t lastSerial = 0;

    std::thread ui ([&]
    {
        std::vector<float> spectrumDb;
        double binWidthHz = 0.0;
        int serial = 0;

        while (blocksDone.load() < numBlocks)
        {
            const auto snapshot = engine.getSnapshot();
            (void) snapshot;

            if (engine.getLatestSpectrum (spectrumDb, binWidthHz, serial))
            {
                ++spectraSeen;
                if (spectrumDb.size() != 2049)
                    ++spectrumSizeErrors;
            }

            for (const auto& e : engine.getEventsSince (lastSerial))
            {
                if (e.serial <= lastSerial)
                    ++serialErrors;
                lastSerial = e.serial;
                if (e.type == created)
                    ++createdSeen;
            }

            const auto fixedNotches = engine.getFixedNotches();

            // Clears, fixed notches and a stretch of bypass in the first half only, so
            // the ring is notched again by the end.
            const int progress = blocksDone.load();
            if (progress < numBlocks / 2)
            {
                if (polls % 40 == 10)
                    engine.setFixedNotches ({ { 250.0, 8.0, -6.0 }, { 6000.0, 12.0, -3.0 } });
                if (polls % 40 == 20)
                    engine.requestReset (polls % 80 == 20);
                if (polls % 40 == 30 && fixedNotches.size() > 1)
                    engine.setFixedNotches ({ fixedNotches[0] });

                const bool bypassStretch = progress > numBlocks / 8 && progress < numBlocks / 4;
                if ((bypassParameter->getValue() > 0.5f) != bypassStretch)
                    bypassParameter->setValueNotifyingHost (bypassStretch ? 1.0f : 0.0f);
            }

            ++polls;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    audio.join();
    ui.join();

    // The analysis thread may still be catching up with the last blocks.
    bool notched = false;
    for (int wait = 0; wait < 400 && ! notched; ++wait)
    {
        notched = hasNotchNear (engine.getSnapshot(), toneHz);
        if (! notched)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    processor.releaseResources();

    EXPECT_TRUE (notched) << "the steady tone ends up notched";
    EXPECT_GT (polls, 0);
    EXPECT_GT (spectraSeen, 0);
    EXPECT_GT (createdSeen, 0);
    EXPECT_EQ (serialErrors, 0) << "the events a reader sees are newer than the last one it saw";
    EXPECT_EQ (spectrumSizeErrors, 0);

    const auto all = engine.getEventsSince (0);
    ASSERT_FALSE (all.empty());
    EXPECT_GE (all.back().serial, lastSerial);
    // Each clear of everything took at least the two fixed notches stored just before it.
    EXPECT_TRUE (std::any_of (all.begin(), all.end(), [] (const NotchEvent& e) { return e.type == cleared && e.fixed; }));
}
} // namespace
