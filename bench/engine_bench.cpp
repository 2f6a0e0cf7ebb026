// Cost of the audio path at 48 kHz in 512-sample stereo blocks, as a real-time factor:
// seconds of audio processed per CPU second ("x_realtime"). Goals: the whole path at
// least 200x with the expander off and 100x with it on, on one core; the notch bank
// at least as fast as the same 24 sections through the framework's IIR filter.
// A benchmark, not a test: it prints figures and never fails.

#include "engine/BiquadCoefficients.h"
#include "engine/FeedbackEngine.h"
#include "engine/NotchFilterBank.h"
#include "tests/TestSignals.h"

#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

// The benchmark drives the audio path the way the analysis thread would: notch commands
// go through the engine's queue, and the analysis rings are emptied so every block's
// samples are really copied into them.
struct FeedbackEngineProbe
{
    static bool pushCommand (FeedbackEngine& engine, const NotchCommand& command) { return engine.commandQueue.push (command); }

    static void emptyAnalysisRings (FeedbackEngine& engine)
    {
        engine.monoFifo.clear();
        engine.leftFifo.clear();
        engine.rightFifo.clear();
    }

    static const NotchFilterBank& bank (const FeedbackEngine& engine) { return engine.notchBank; }
};

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int signalLength = 10 * 48000;

// 24 notches spread over the band, of the kind the slot manager places.
NotchCommand notchForSlot (int slot, bool active = true)
{
    NotchCommand c;
    c.slot = slot;
    c.active = active;
    c.frequencyHz = 120.0 * std::pow (2.0, slot * 0.29);  // 120 Hz .. about 12 kHz
    c.q = 10.0 + 2.0 * slot;
    c.gainDb = -6.0 - 0.75 * slot;
    return c;
}

struct StereoSignal
{
    std::vector<float> left = testsignals::pinkNoise (0.1, signalLength, 101);
    std::vector<float> right = testsignals::pinkNoise (0.1, signalLength, 102);
};

const StereoSignal& signal()
{
    static const StereoSignal s;
    return s;
}

// Copies the next block of the test signal into the work buffers.
class BlockSource
{
public:
    float* const* next()
    {
        if (pos + blockSize > signalLength)
            pos = 0;
        std::memcpy (left.data(), signal().left.data() + pos, sizeof (float) * blockSize);
        std::memcpy (right.data(), signal().right.data() + pos, sizeof (float) * blockSize);
        pos += blockSize;
        return channels;
    }

private:
    std::array<float, blockSize> left {}, right {};
    float* channels[2] = { left.data(), right.data() };
    int pos = 0;
};

void setRealTimeFactor (benchmark::State& state)
{
    state.counters["x_realtime"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize / sampleRate,
                                                       benchmark::Counter::kIsRate);
}

std::unique_ptr<FeedbackEngine> preparedEngine (double noiseDb)
{
    auto engine = std::make_unique<FeedbackEngine>();
    engine->prepare (sampleRate, blockSize, 2);
    EngineSettings settings;
    settings.noiseDb = noiseDb;
    engine->setSettings (settings);
    return engine;
}

// The engine with all 24 notches placed and settled at their depth.
void runEngineHolding (benchmark::State& state, double noiseDb)
{
    auto engine = preparedEngine (noiseDb);
    for (int slot = 0; slot < numNotchSlots; ++slot)
        FeedbackEngineProbe::pushCommand (*engine, notchForSlot (slot));

    BlockSource source;
    for (int k = 0; k < 200; ++k)  // 2 s: ramps done, expander history filled
    {
        engine->process (source.next(), 2, blockSize);
        FeedbackEngineProbe::emptyAnalysisRings (*engine);
    }
    for (const auto& slot : FeedbackEngineProbe::bank (*engine).slots)
        if (slot.gainDb != slot.targetGainDb)
            state.SkipWithError ("notches are not holding");

    for (auto _ : state)
    {
        engine->process (source.next(), 2, blockSize);
        FeedbackEngineProbe::emptyAnalysisRings (*engine);
        benchmark::ClobberMemory();
    }
    setRealTimeFactor (state);
}

void EngineWith24HoldingNotches (benchmark::State& state) { runEngineHolding (state, 0.0); }
void EngineWith24HoldingNotchesAndExpander (benchmark::State& state) { runEngineHolding (state, -15.0); }

// Every notch ramps in every chunk of every block: placed and released in turn, each
// block covers 25.6 dB of a 30 dB ramp, so no slot ever reaches its target.
void EngineWith24RampingNotches (benchmark::State& state)
{
    auto engine = preparedEngine (0.0);
    BlockSource source;
    bool place = true;

    // Every block moves all 24 notches between two frequencies at -30 dB.
    const auto moveAllNotches = [&]
    {
        for (int slot = 0; slot < numNotchSlots; ++slot)
        {
            auto command = notchForSlot (slot, place);
            command.gainDb = -30.0;
            FeedbackEngineProbe::pushCommand (*engine, command);
        }
        place = ! place;
        engine->process (source.next(), 2, blockSize);
        FeedbackEngineProbe::emptyAnalysisRings (*engine);
    };

    for (int k = 0; k < 4; ++k)
        moveAllNotches();

    for (auto _ : state)
    {
        moveAllNotches();
        benchmark::ClobberMemory();
    }

    for (const auto& slot : FeedbackEngineProbe::bank (*engine).slots)
        if (slot.gainDb <= -30.0)
            state.SkipWithError ("a notch reached its target and stopped ramping");
    setRealTimeFactor (state);
}

// The notch bank on its own, 24 notches holding.
void BankWith24HoldingNotches (benchmark::State& state)
{
    auto bank = std::make_unique<NotchFilterBank>();
    for (int slot = 0; slot < numNotchSlots; ++slot)
        bank->applyCommand (notchForSlot (slot));

    BlockSource source;
    for (int k = 0; k < 20; ++k)
        bank->process (source.next(), 2, blockSize);

    for (auto _ : state)
    {
        bank->process (source.next(), 2, blockSize);
        benchmark::ClobberMemory();
    }
    setRealTimeFactor (state);
}

// The reference: the same 24 sections as the framework's double-precision IIR filters,
// one per slot and channel, each run over the whole block.
void FrameworkIirWith24Sections (benchmark::State& state)
{
    using Filter = juce::dsp::IIR::Filter<double>;
    using Coefficients = juce::dsp::IIR::Coefficients<double>;

    std::vector<Filter> filters[2];
    for (int slot = 0; slot < numNotchSlots; ++slot)
    {
        const auto notch = notchForSlot (slot);
        const auto c = makePeakingEq (sampleRate, notch.frequencyHz, notch.q, notch.gainDb);
        const Coefficients::Ptr coefficients = new Coefficients (c.b0, c.b1, c.b2, 1.0, c.a1, c.a2);
        for (auto& channel : filters)
            channel.emplace_back (coefficients);
    }

    juce::AudioBuffer<double> work (2, blockSize);
    BlockSource source;

    for (auto _ : state)
    {
        auto* const* in = source.next();
        for (int c = 0; c < 2; ++c)
        {
            auto* samples = work.getWritePointer (c);
            for (int i = 0; i < blockSize; ++i)
                samples[i] = in[c][i];

            juce::dsp::AudioBlock<double> block (&samples, 1, static_cast<size_t> (blockSize));
            for (auto& filter : filters[c])
                filter.process (juce::dsp::ProcessContextReplacing<double> (block));

            for (int i = 0; i < blockSize; ++i)
                in[c][i] = static_cast<float> (samples[i]);
        }
        benchmark::ClobberMemory();
    }
    setRealTimeFactor (state);
}
} // namespace

BENCHMARK (EngineWith24HoldingNotches);
BENCHMARK (EngineWith24RampingNotches);
BENCHMARK (EngineWith24HoldingNotchesAndExpander);
BENCHMARK (BankWith24HoldingNotches);
BENCHMARK (FrameworkIirWith24Sections);

BENCHMARK_MAIN();
