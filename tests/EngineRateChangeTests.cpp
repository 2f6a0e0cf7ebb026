// The engine across a device restart at another sample rate: the notch slots outlive the
// restart, so the notches must stay safe at a rate that cannot carry them, and the
// analysis must keep its timings in seconds at any rate.

#include "TestSignals.h"
#include "engine/FeedbackEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace
{
constexpr int blockSize = 512;
constexpr int hopSize = 1024;

/** The engine driven from one thread as the device and the analysis thread would drive
    it, mono, at a rate a restart may change. */
class EngineRun
{
public:
    explicit EngineRun (double rate) { restart (rate); }

    /** A device restart: prepare at the new rate. */
    void restart (double rate)
    {
        sampleRate = rate;
        engine.prepare (rate, blockSize, 1);
    }

    /** Runs the signal through the audio path block by block, with the analysis steps
        after each block when asked; returns the output. */
    std::vector<float> run (std::vector<float> signal, bool analyse = true)
    {
        for (size_t offset = 0; offset < signal.size(); offset += blockSize)
        {
            float* channels[1] = { signal.data() + offset };
            engine.process (channels, 1, static_cast<int> (std::min<size_t> (blockSize, signal.size() - offset)));
            while (analyse && engine.analyseStep())
            {
            }
        }
        samplesRun += static_cast<int64_t> (signal.size());
        return signal;
    }

    /** The next numSamples of a sine that keeps its phase from one call to the next. */
    std::vector<float> tone (double frequencyHz, double amplitude, int numSamples) const
    {
        const double phase = 2.0 * std::numbers::pi * std::fmod (frequencyHz * static_cast<double> (samplesRun) / sampleRate, 1.0);
        return testsignals::sine (frequencyHz, amplitude, numSamples, sampleRate, phase);
    }

    /** The events logged since the last call. */
    std::vector<NotchEvent> newEvents()
    {
        auto events = engine.getEventsSince (lastSerial);
        if (! events.empty())
            lastSerial = events.back().serial;
        return events;
    }

    /** Rings at the frequency, one hop at a time, for at most a second; the event that
        placed a notch on it, if one did. */
    std::optional<NotchEvent> ringUntilPlaced (double frequencyHz)
    {
        for (int hop = 0; hop * hopSize < static_cast<int> (sampleRate); ++hop)
        {
            run (tone (frequencyHz, 0.5, hopSize));
            for (const auto& event : newEvents())
                if (event.type == created)
                    return event;
        }
        return std::nullopt;
    }

    FeedbackEngine engine;
    double sampleRate = 48000.0;
    int64_t samplesRun = 0;
    uint64_t lastSerial = 0;
};

double peakOf (const std::vector<float>& signal)
{
    float peak = 0.0f;
    for (const auto x : signal)
        peak = std::max (peak, std::abs (x));
    return peak;
}
} // namespace

// The engine runs at 48 kHz with two fixed notches and two dynamic ones found on rings,
// and the device comes back at a lower rate. Every notch above 0.45 x the new rate (all
// four at 8 and 16 kHz, two at 22.05 kHz, none at 32 kHz) must pass noise
// unchanged: no gain, no block silenced by the bank's non-finite guard. The slots, the
// stored fixed notches and the event log are kept, and back at 48 kHz the fixed notches
// cut again.
TEST (EngineRateChange, NotchesTheRateCannotCarryPassTheSignalAndFixedOnesCutAgainAt48kHz)
{
    EngineRun e (48000.0);
    const std::vector<FixedNotch> fixedNotches { { 11000.0, 20.0, -18.0 }, { 7900.0, 20.0, -18.0 } };
    e.engine.setFixedNotches (fixedNotches);

    for (const double ringHz : { 11500.0, 9500.0 })
    {
        const auto placed = e.ringUntilPlaced (ringHz);
        ASSERT_TRUE (placed.has_value()) << ringHz << " Hz";
        EXPECT_FALSE (placed->fixed);
        EXPECT_NEAR (placed->frequencyHz, ringHz, 2.0);
    }
    e.newEvents();

    const auto countActive = [&e]
    {
        const auto slots = e.engine.getSnapshot().slots;
        return std::count_if (slots.begin(), slots.end(), [] (const NotchSlot& s) { return s.active; });
    };
    ASSERT_EQ (countActive(), 4);

    // -30 dBFS RMS white noise: uniform between +/- 10^(-30/20) x sqrt 3.
    const double noiseAmplitude = std::pow (10.0, -30.0 / 20.0) * std::sqrt (3.0);
    uint32_t seed = 90;

    for (const double rate : { 8000.0, 16000.0, 22050.0, 32000.0 })
    {
        e.restart (rate);
        ASSERT_EQ (countActive(), 4) << rate << " Hz: the restart keeps every slot";

        const auto input = testsignals::whiteNoise (noiseAmplitude, static_cast<int> (4.0 * rate), seed++);
        const auto output = e.run (input);

        int nonFinite = 0, silencedBlocks = 0;
        for (size_t offset = 0; offset < output.size(); offset += blockSize)
        {
            const int n = static_cast<int> (std::min<size_t> (blockSize, output.size() - offset));
            nonFinite += static_cast<int> (std::count_if (output.begin() + static_cast<std::ptrdiff_t> (offset),
                                                          output.begin() + static_cast<std::ptrdiff_t> (offset) + n,
                                                          [] (float x) { return ! std::isfinite (x); }));
            if (testsignals::rmsDb (output.data() + offset, n) < testsignals::rmsDb (input.data() + offset, n) - 20.0)
                ++silencedBlocks;
        }
        EXPECT_EQ (nonFinite, 0) << rate << " Hz";
        EXPECT_EQ (silencedBlocks, 0) << rate << " Hz";

        // What the notches that do act take out of white noise: under 1 dB at 32 kHz.
        const double gainDb = testsignals::rmsDb (output) - testsignals::rmsDb (input);
        EXPECT_LT (gainDb, 0.1) << rate << " Hz";
        EXPECT_GT (gainDb, -1.5) << rate << " Hz";
        EXPECT_LT (peakOf (output), 2.0 * peakOf (input)) << rate << " Hz: a notch may reshape the peaks, not blow them up";

        // A state saved now still holds the fixed notches; nothing was logged for them.
        const auto stored = e.engine.getFixedNotches();
        ASSERT_EQ (stored.size(), fixedNotches.size()) << rate << " Hz";
        for (size_t i = 0; i < stored.size(); ++i)
        {
            EXPECT_EQ (stored[i].frequencyHz, fixedNotches[i].frequencyHz) << rate << " Hz";
            EXPECT_EQ (stored[i].gainDb, fixedNotches[i].gainDb) << rate << " Hz";
        }
        for (const auto& event : e.newEvents())
            EXPECT_FALSE (event.fixed) << rate << " Hz: event type " << event.type << " at " << event.frequencyHz << " Hz";
    }

    // Back at 48 kHz, without analysis (which would only confirm them): both cut by 18 dB.
    e.restart (48000.0);
    for (const double f : { 11000.0, 7900.0 })
    {
        const auto input = e.tone (f, 0.1, 24000);
        const auto output = e.run (input, false);
        const double cutDb = testsignals::rmsDb (output.data() + 12000, 12000) - testsignals::rmsDb (input.data() + 12000, 12000);
        EXPECT_NEAR (cutDb, -18.0, 1.0) << f << " Hz";
    }
}

// The detector looks for rings only where the notch bank can cut them: up to 0.45 x the
// rate, the interpolated frequency included.
TEST (EngineRateChange, NoNotchIsPlacedAboveWhatTheRateCarries)
{
    struct Case
    {
        double rate, ringHz;
        bool placed;
    };
    const Case cases[] = {
        { 22050.0, 10500.0, false },  // below Nyquist, above the bound of 9922.5 Hz
        { 22050.0, 9923.5, false },   // the loudest bin lies below the bound, the interpolated peak above
        { 22050.0, 9918.0, true },
        { 16000.0, 7500.0, false },
        { 16000.0, 7000.0, true },
        { 48000.0, 11500.0, true },   // at 48 kHz the search still ends at 12 kHz
    };

    for (const auto& c : cases)
    {
        EngineRun e (c.rate);
        const auto placed = e.ringUntilPlaced (c.ringHz);
        EXPECT_EQ (placed.has_value(), c.placed) << c.ringHz << " Hz at " << c.rate << " Hz";
        if (placed)
        {
            EXPECT_LE (placed->frequencyHz, 0.45 * c.rate) << c.ringHz << " Hz at " << c.rate << " Hz";
            EXPECT_NEAR (placed->frequencyHz, c.ringHz, 2.0) << c.ringHz << " Hz at " << c.rate << " Hz";
        }
    }
}

// A kept notch the rate cannot carry cuts nothing, so it must not stand in for a ring just
// below the bound: at 22.05 kHz a fixed notch at 10 kHz does not cover a ring at 9.8 kHz,
// 1/34 octave away, which gets a notch of its own.
TEST (EngineRateChange, ANotchTheRateCannotCarryCoversNoRing)
{
    EngineRun e (22050.0);
    e.engine.setFixedNotches ({ { 10000.0, 20.0, -18.0 } });

    const auto placed = e.ringUntilPlaced (9800.0);
    ASSERT_TRUE (placed.has_value());
    EXPECT_NEAR (placed->frequencyHz, 9800.0, 2.0);
    EXPECT_EQ (e.engine.getFixedNotches().size(), 1u) << "the fixed notch is kept";
}

// The analysis clock advances 1024 / rate seconds per spectrum, so a release lasts as
// many seconds at any rate. Measured from the ring's last confirmation to the event
// that frees its notch: 18 dB at 1 dB/s, rounded up to whole spectra.
TEST (EngineRateChange, ReleaseTakesTheSameSecondsAtEveryRate)
{
    const auto secondsUntilFreed = [] (double rate) -> double
    {
        EngineRun e (rate);
        const auto placed = e.ringUntilPlaced (1000.0);
        if (! placed)
            return -1.0;
        e.run (e.tone (1000.0, 0.5, static_cast<int> (0.2 * rate)));  // deepened to the -18 dB limit

        const auto slot = static_cast<size_t> (placed->slot);
        double lastHitSec = e.engine.getSnapshot().slots[slot].lastHitSec;
        int64_t lastHitSample = e.samplesRun;

        // Silence, one spectrum at a time.
        while (e.samplesRun < static_cast<int64_t> (30.0 * rate))
        {
            e.run (std::vector<float> (hopSize, 0.0f));
            const auto now = e.engine.getSnapshot().slots[slot];
            if (now.active && now.lastHitSec != lastHitSec)
            {
                lastHitSec = now.lastHitSec;
                lastHitSample = e.samplesRun;
            }
            for (const auto& event : e.newEvents())
                if (event.type == released && event.slot == placed->slot)
                    return static_cast<double> (e.samplesRun - lastHitSample) / rate;
        }
        return -1.0;
    };

    const double at48k = secondsUntilFreed (48000.0);
    EXPECT_GE (at48k, 17.95);
    EXPECT_LE (at48k, 17.95 + hopSize / 48000.0);

    for (const double rate : { 44100.0, 96000.0 })
    {
        const double seconds = secondsUntilFreed (rate);
        EXPECT_NEAR (seconds, at48k, hopSize / std::min (rate, 48000.0)) << rate << " Hz";
    }
}
