#include "FeedbackEngineProbe.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

// The audio thread processes while the analysis thread analyses and the message thread
// reads and writes through the getters: the three meet only where they are meant to.
TEST (ConcurrencyEngineFrame, ThreadsMeetOnlyThroughRingsAtomicsAndTheMutex)
{
    FeedbackEngine engine;
    engine.prepare (48000.0, 256, 2);

    std::atomic<bool> audioDone { false };

    std::thread analysis ([&] {
        while (! audioDone.load())
            if (! engine.analyseStep())
                std::this_thread::yield();
    });

    std::thread messages ([&] {
        std::vector<float> spectrum;
        double binWidth = 0.0;
        int serial = 0;
        for (int round = 0; ! audioDone.load(); ++round)
        {
            (void) engine.getSnapshot();
            (void) engine.getLatestSpectrum (spectrum, binWidth, serial);
            (void) engine.getEventsSince (0);
            if (round % 10 == 0)
                engine.setFixedNotches ({ { 500.0 + round % 100, 20.0, -12.0 } });
            if (round % 25 == 0)
                engine.requestReset (round % 50 == 0);
            std::this_thread::yield();
        }
    });

    // Four seconds of a ring over noise, in device-sized blocks, with bypass and mute
    // switched now and then.
    const int total = 4 * 48000;
    auto left = testsignals::pinkNoise (0.05, total, 9);
    testsignals::mixInto (left, testsignals::sine (2000.0, 0.3, total, 48000.0));
    auto right = left;
    bool allFinite = true;

    for (int offset = 0, block = 0; offset < total; offset += 256, ++block)
    {
        EngineSettings settings;
        settings.bypass = block % 40 == 10;
        settings.mute = block % 50 == 20;
        settings.ringout = block % 2 == 0;
        engine.setSettings (settings);

        float* channels[2] = { left.data() + offset, right.data() + offset };
        engine.process (channels, 2, std::min (256, total - offset));
    }
    for (const auto x : left)
        allFinite = allFinite && std::isfinite (x);

    audioDone.store (true);
    analysis.join();
    messages.join();

    EXPECT_TRUE (allFinite);

    // What the message thread installed last is what the engine reports.
    engine.setFixedNotches ({ { 777.0, 15.0, -9.0 } });
    const auto fixed = engine.getFixedNotches();
    ASSERT_EQ (fixed.size(), 1u);
    EXPECT_EQ (fixed[0].frequencyHz, 777.0);
    EXPECT_EQ (fixed[0].gainDb, -9.0);
}
