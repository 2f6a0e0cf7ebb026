/*
 * Checks that the audio path never allocates. The first test proves that ScopedAllocationCounter
 * sees operator new, a growing vector, a framework string and, outside sanitizer builds, malloc,
 * and that it counts nothing for stack data. The other two tests drive
 * ZeqDefeedbackProcessor::processBlock and FeedbackEngine::process with every length in
 * blockLengths while state changes between blocks. Each counter is scoped tightly around the audio
 * call, so setup and message-thread changes may allocate freely.
 */
#include "AllocationCounter.h"
#include "FeedbackEngineProbe.h"
#include "TestSignals.h"
#include "engine/ZeqDefeedbackProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
// Block lengths a device may deliver, including ones longer than the prepared maximum.
const int blockLengths[] = { 512, 1, 64, 480, 1200, 17, 2048, 511, 513, 0, 256, 1500 };
constexpr int preparedBlockSize = 512;
// The largest entry of blockLengths, four times preparedBlockSize; the shared buffer and the
// engine's channel vectors are this long so every block fits.
constexpr int longestBlock = 2048;

// Through a volatile pointer so that the compiler cannot drop the allocation.
void* (*volatile plainMalloc) (std::size_t) = std::malloc;
} // namespace

TEST (AudioPathAllocation, CounterSeesDeliberateAllocations)
{
    {
        ScopedAllocationCounter counter;
        void* p = ::operator new (64);
        ::operator delete (p);
        EXPECT_EQ (counter.count(), 1u) << "operator new";
    }
    {
        ScopedAllocationCounter counter;
        std::vector<float> v;
        // The reserve is the one allocation; push_back then stays inside the reserved capacity.
        v.reserve (1000);
        v.push_back (1.0f);
        EXPECT_EQ (counter.count(), 1u) << "a vector growing";
    }
    {
        ScopedAllocationCounter counter;
        auto text = std::make_unique<juce::String> ("a string long enough to need the heap");
        // Only a lower bound: make_unique allocates the object, and the string may also allocate
        // its text.
        EXPECT_GE (counter.count(), 1u) << "framework string";
    }
   #if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
    {
        ScopedAllocationCounter counter;
        void* p = plainMalloc (32);
        std::free (p);
        EXPECT_EQ (counter.count(), 1u) << "malloc";
    }
   #endif
    {
        ScopedAllocationCounter counter;
        int onStack[4] = { 1, 2, 3, 4 };
        EXPECT_EQ (onStack[3], 4);
        EXPECT_EQ (counter.count(), 0u) << "nothing allocated, nothing counted";
    }
}

TEST (AudioPathAllocation, ProcessBlockAllocatesNothing)
{
    ZeqDefeedbackProcessor processor;
    processor.prepareToPlay (48000.0, preparedBlockSize);
    auto& params = processor.parameters;

    const auto noise = testsignals::pinkNoise (0.1, 48000, 5);
    const auto ring = testsignals::sine (1250.0, 0.4, 48000, 48000.0);

    // One buffer and one view per length, all made before counting starts.
    juce::AudioBuffer<float> storage (2, longestBlock);
    // Each view borrows storage's channel pointers and owns nothing, so filling a view and
    // processing it needs no new buffer.
    std::vector<std::unique_ptr<juce::AudioBuffer<float>>> views;
    for (const int length : blockLengths)
        views.push_back (std::make_unique<juce::AudioBuffer<float>> (storage.getArrayOfWritePointers(), 2, length));
    juce::MidiBuffer midi;

    size_t allocations = 0;
    size_t position = 0;
    for (int round = 0; round < 40; ++round)
    {
        // Message-thread changes between blocks: switches, expander, fixed notches.
        params.getRawParameterValue ("bypass")->store (round % 7 == 3 ? 1.0f : 0.0f);
        params.getRawParameterValue ("mute")->store (round % 11 == 5 ? 1.0f : 0.0f);
        params.getRawParameterValue ("noise")->store (round % 2 == 0 ? -12.0f : 0.0f);
        params.getRawParameterValue ("strength")->store (static_cast<float> (round % 101));
        // These calls run outside any counter, so replacing the notch list may allocate; the first
        // centre moves 5 Hz per call so the audio side sees a change.
        if (round % 5 == 0)
            processor.engine.setFixedNotches ({ { 300.0 + round, 20.0, -12.0 }, { 2500.0, 10.0, -24.0 } });
        if (round % 13 == 0)
            processor.engine.requestReset (round % 2 == 0);

        for (size_t v = 0; v < views.size(); ++v)
        {
            auto& buffer = *views[v];
            for (int i = 0; i < buffer.getNumSamples(); ++i, ++position)
            {
                // position runs on across blocks, so the input is continuous whatever the lengths;
                // both signals hold 48000 samples, so k indexes either.
                const auto k = position % noise.size();
                buffer.setSample (0, i, noise[k] + ring[k]);
                buffer.setSample (1, i, noise[(k + 1000) % noise.size()] + 0.5f * ring[k]);
            }

            ScopedAllocationCounter counter;
            processor.processBlock (buffer, midi);
            allocations += counter.count();
        }
    }
    processor.releaseResources();

    EXPECT_EQ (allocations, 0u);
}

TEST (AudioPathAllocation, EngineProcessAllocatesNothing)
{
    FeedbackEngine engine;
    engine.prepare (44100.0, preparedBlockSize, 2);

    std::vector<float> left (longestBlock), right (longestBlock);
    float* channels[2] = { left.data(), right.data() };
    auto& queue = FeedbackEngineProbe::commandQueue (engine);

    size_t allocations = 0;
    int round = 0;
    for (; round < 60; ++round)
    {
        for (const int length : blockLengths)
        {
            // Made before counting, seeded per round and length; the right channel gets the same
            // noise reversed.
            const auto noise = testsignals::whiteNoise (0.9, length, static_cast<uint32_t> (round * 100 + length));
            std::copy (noise.begin(), noise.end(), left.begin());
            std::copy (noise.rbegin(), noise.rend(), right.begin());

            EngineSettings settings;
            settings.bypass = round % 4 == 1;
            settings.mute = round % 6 == 2;
            settings.noiseDb = round % 3 == 0 ? 0.0 : -15.0;

            // This counter also covers the two pushes and setSettings, so handing commands and
            // settings to the engine must not allocate either.
            ScopedAllocationCounter counter;
            // The analysis side's commands reach the audio thread through the ring:
            // retunes, deepening and releases all applied inside process.
            queue.push (NotchCommand { round % 24, round % 5 != 0, 200.0 + 37.0 * round, 5.0 + round % 40, -3.0 * (round % 10) });
            // Slots round % 24 and (round + 7) % 24 never coincide, so every block carries
            // commands for two different slots.
            queue.push (NotchCommand { (round + 7) % 24, true, 5000.0 - 11.0 * round, 30.0, -30.0 });
            engine.setSettings (settings);
            engine.process (channels, 2, length);
            allocations += counter.count();
        }
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (queue.available(), 0u) << "every queued command was taken";
    // noiseDb is -15 in two rounds of three, which gives the expander work.
    EXPECT_LT (engine.getSnapshot().expanderGainDb, 0.0f) << "the expander did work during the run";
}
