/*
 * Checks the audio-thread side of FeedbackEngine from a single thread. It covers how prepare
 * clamps its arguments, how process cuts a block into sub-blocks after draining queued notch
 * commands, what the analysis rings receive, how bypass and mute ramp, how non-finite input is
 * silenced, and how settings and clear requests are stored; the last two tests exercise the
 * lock-free rings on their own. Each test builds blocks with Channels, runs them with run, and
 * reads internals through FeedbackEngineProbe, so no other thread touches the engine. Exact output
 * checks use sameBits, and expected meter values come from levelDb.
 */
#include "FeedbackEngineProbe.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// NaN and infinity are written into input blocks to test the engine's handling of non-finite
// samples.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

/** Up to three channels of samples with the pointer array the engine takes. */
struct Channels
{
    // Every channel starts as numSamples zeros, and the pointer array is filled at once so the
    // block can go straight to process. numChannels must not exceed three, the size of pointers.
    Channels (int numChannels, int numSamples)
        : data (static_cast<size_t> (numChannels), std::vector<float> (static_cast<size_t> (numSamples), 0.0f))
    {
        refreshPointers();
    }

    // A copy owns its own vectors, so its pointers must be rebuilt; a member-wise copy would leave
    // them aiming into the other object's samples.
    Channels (const Channels& other) : data (other.data) { refreshPointers(); }

    Channels& operator= (const Channels& other)
    {
        data = other.data;
        // Assignment can reallocate the vectors, so the pointers are refreshed after every
        // assignment, not only in the constructors.
        refreshPointers();
        return *this;
    }

    void refreshPointers()
    {
        for (size_t c = 0; c < data.size(); ++c)
            pointers[c] = data[c].data();
    }

    // Each channel gets its own seed (seed plus channel index), so left and right differ.
    // Replacing the vectors invalidates the old pointers, hence the refresh.
    void fillNoise (double amplitude, uint32_t seed)
    {
        for (size_t c = 0; c < data.size(); ++c)
            data[c] = testsignals::whiteNoise (amplitude, static_cast<int> (data[c].size()), seed + static_cast<uint32_t> (c));
        refreshPointers();
    }

    int numChannels() const { return static_cast<int> (data.size()); }
    // Reads the length of channel 0; the constructor gives every channel the same length.
    int numSamples() const { return static_cast<int> (data[0].size()); }
    float& at (int c, int i) { return data[static_cast<size_t> (c)][static_cast<size_t> (i)]; }

    std::vector<std::vector<float>> data;
    // Unused entries stay null, so a two-channel block still passes an array of three pointers
    // whose third is null.
    float* pointers[3] {};
};

// Processes the whole block in place in one call, taking the channel and sample counts from the
// block.
void run (FeedbackEngine& engine, Channels& block) { engine.process (block.pointers, block.numChannels(), block.numSamples()); }

// Only the two switches are set; every other field keeps its EngineSettings default.
EngineSettings switches (bool bypass, bool mute)
{
    EngineSettings s;
    s.bypass = bypass;
    s.mute = mute;
    return s;
}

// Sizes the vector to what the ring holds, then trims it to the count that pop returns; this
// drains the ring.
std::vector<float> popAll (SampleFifo& fifo)
{
    std::vector<float> out (fifo.available());
    out.resize (fifo.pop (out.data(), out.size()));
    return out;
}

// Compares raw bits, so a NaN matches the identical NaN and 0.0f differs from -0.0f. The lengths
// must match first.
bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

// The 1e-9 floor keeps log10 finite for silence: a peak of 0 gives 20 * log10(1e-9) = -180 dB, the
// value the silent-block test expects from the meters.
float levelDb (float peak) { return static_cast<float> (20.0 * std::log10 (static_cast<double> (peak) + 1e-9)); }
} // namespace

// Each case prepares twice. The first prepare uses 64 samples on two channels, and loud noise
// raises the meters; the second uses the case's arguments. The table shows the clamps: block size
// at least 1 and channel count from 1 to 2, so -64 samples with 5 channels becomes 1 and 2.
TEST (EngineFrame, PrepareClampsBlockSizeAndChannelCountAndResetsTheMeters)
{
    struct Case
    {
        int blockSize, inputChannels, expectBlock, expectChannels;
    };
    const Case cases[] = {
        { 0, 0, 1, 1 }, { 1, 1, 1, 1 }, { -64, 5, 1, 2 }, { 512, 2, 512, 2 }, { 100, 3, 100, 2 }, { 4096, 1, 4096, 1 },
    };

    FeedbackEngine engine;
    for (const auto& c : cases)
    {
        // Leave loud meters behind so that the reset to -120 is visible.
        engine.prepare (48000.0, 64, 2);
        Channels loud (2, 64);
        loud.fillNoise (0.8, 1);
        run (engine, loud);
        ASSERT_GT (engine.getSnapshot().inputLevelDb[1], -20.0f);

        engine.prepare (44100.0, c.blockSize, c.inputChannels);
        const auto snapshot = engine.getSnapshot();
        const auto label = ::testing::Message() << "block " << c.blockSize << ", channels " << c.inputChannels;
        EXPECT_EQ (FeedbackEngineProbe::maxBlockSize (engine), c.expectBlock) << label;
        EXPECT_EQ (snapshot.numChannels, c.expectChannels) << label;
        EXPECT_EQ (snapshot.sampleRate, 44100.0) << label;
        // At 44.1 kHz the ramp step is 1/441 per sample, a 10 ms ramp of 441 samples. This is the
        // same length the mute test derives as 0.01 * sampleRate.
        EXPECT_DOUBLE_EQ (FeedbackEngineProbe::rampPerSample (engine), 1.0 / 441.0) << label;
        for (size_t ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (snapshot.inputLevelDb[ch], -120.0f) << label << " channel " << ch;
            EXPECT_EQ (snapshot.outputLevelDb[ch], -120.0f) << label << " channel " << ch;
        }
        EXPECT_EQ (FeedbackEngineProbe::monoFifo (engine).available(), 0u) << label << ": the rings are emptied";
    }
}

// Without notches every stage works sample by sample, so the way a block is cut must
// not change a single output bit.
TEST (EngineFrame, OutputDoesNotDependOnTheSubBlockSize)
{
    Channels input (2, 3000);
    input.fillNoise (0.95, 7);

    std::vector<std::vector<float>> outputs;
    // prepare clamps a block size of 0 to 1, so the first run goes one sample per sub-block and
    // serves as the reference. A block size of 3000 handles the block in one piece.
    for (const int blockSize : { 0, 1, 37, 512, 3000 })
    {
        FeedbackEngine engine;
        engine.prepare (48000.0, blockSize, 2);
        Channels block (input);
        run (engine, block);
        outputs.push_back (block.data[0]);
        outputs.push_back (block.data[1]);
    }

    // outputs holds left then right for each run, so k % 2 picks the channel, and outputs[k % 2]
    // is that channel in the first run.
    for (size_t k = 2; k < outputs.size(); ++k)
        EXPECT_TRUE (sameBits (outputs[k], outputs[k % 2])) << "run " << k / 2 << " channel " << k % 2;
    EXPECT_FALSE (sameBits (outputs[0], input.data[0])) << "the high-pass and limiter must have changed the signal";
}

TEST (EngineFrame, LongBlockRunsAsFullSubBlocksThenTheRestWithQueuedCommandsFirst)
{
    // With a maximum of 512, the 1200 samples run as sub-blocks of 512, 512 and 176. The three
    // commands are queued before process, so all must be drained before the first sub-block.
    FeedbackEngine engine;
    engine.prepare (48000.0, 512, 1);

    // A falling ramp: the input meter shows the first sample of the last sub-block.
    Channels block (1, 1200);
    for (int i = 0; i < 1200; ++i)
        block.at (0, i) = 0.9f * static_cast<float> (1200 - i) / 1200.0f;
    // Index 1024 starts the third sub-block (512 + 512). Because the ramp falls, that sample is
    // the peak of the sub-block.
    const float lastSubBlockStart = block.at (0, 1024);

    auto& queue = FeedbackEngineProbe::commandQueue (engine);
    // Slot 0 targets -100 dB; after 1200 samples at 0.05 dB each, it can only have reached -60 dB.
    ASSERT_TRUE (queue.push (NotchCommand { 0, true, 1000.0, 30.0, -100.0 }));
    ASSERT_TRUE (queue.push (NotchCommand { 5, true, 1000.0, 30.0, -10.0 }));
    // Two commands go to slot 5, and the later -20 dB must win. Ramping 20 dB at 0.05 dB per
    // sample takes 400 samples, well within 1200.
    ASSERT_TRUE (queue.push (NotchCommand { 5, true, 1000.0, 30.0, -20.0 }));

    run (engine, block);

    EXPECT_FLOAT_EQ (engine.getSnapshot().inputLevelDb[0], levelDb (lastSubBlockStart));
    // All 1200 samples reach the mix ring, so every sub-block feeds it, not only the last.
    EXPECT_EQ (FeedbackEngineProbe::monoFifo (engine).available(), 1200u);
    EXPECT_EQ (queue.available(), 0u);

    // The bank ramps 0.05 dB per sample at 48 kHz: a gain of -60 dB after 1200 samples
    // means the command was in place before the first of them.
    const auto& bank = FeedbackEngineProbe::notchBank (engine);
    EXPECT_NEAR (bank.slots[0].gainDb, -60.0, 1e-9);
    EXPECT_EQ (bank.slots[5].targetGainDb, -20.0) << "commands for one slot apply oldest first";
    EXPECT_NEAR (bank.slots[5].gainDb, -20.0, 1e-9);
}

TEST (EngineFrame, OneLongBlockEqualsItsSubBlocksProcessedOneByOne)
{
    Channels input (2, 1200);
    input.fillNoise (0.9, 21);

    // Both engines get the same queued command, so any difference could come only from the split.
    // Cutting 512 + 512 + 176 by hand must give what the engine's own cutting of 1200 gives.
    FeedbackEngine whole, split;
    for (auto* engine : { &whole, &split })
    {
        engine->prepare (48000.0, 512, 2);
        FeedbackEngineProbe::commandQueue (*engine).push (NotchCommand { 3, true, 2000.0, 10.0, -24.0 });
    }

    Channels wholeBlock (input);
    run (whole, wholeBlock);

    Channels splitBlock (input);
    int offset = 0;
    for (const int length : { 512, 512, 176 })
    {
        // The pointers are offset into the same buffers, so each call processes the next slice in
        // place.
        float* pointers[2] = { splitBlock.pointers[0] + offset, splitBlock.pointers[1] + offset };
        split.process (pointers, 2, length);
        offset += length;
    }

    for (size_t c = 0; c < 2; ++c)
        EXPECT_TRUE (sameBits (wholeBlock.data[c], splitBlock.data[c])) << "channel " << c;
}

TEST (EngineFrame, ThirdChannelIsLeftUntouched)
{
    // prepare is asked for three channels, but the clamp gives two; process then receives three
    // pointers. Channel 2 holds a NaN and an infinity, and it must come back bit for bit while
    // channels 0 and 1 change.
    FeedbackEngine engine;
    engine.prepare (48000.0, 256, 3);

    Channels block (3, 700);
    block.fillNoise (0.9, 5);
    block.at (2, 10) = notANumber;
    block.at (2, 11) = infinity;
    const Channels input (block);

    engine.process (block.pointers, 3, 700);

    EXPECT_TRUE (sameBits (block.data[2], input.data[2]));
    EXPECT_FALSE (sameBits (block.data[0], input.data[0]));
    EXPECT_FALSE (sameBits (block.data[1], input.data[1]));
}

TEST (EngineFrame, EmptyOrUnpreparedCallsLeaveEverythingAlone)
{
    struct Case
    {
        const char* name;
        bool prepared;
        bool nullPointers;
        int numChannels, numSamples;
    };
    const Case cases[] = {
        { "before the first prepare", false, false, 2, 256 },
        { "zero samples", true, false, 2, 0 },
        { "negative sample count", true, false, 2, -5 },
        { "zero channels", true, false, 0, 256 },
        { "negative channel count", true, false, -1, 256 },
        { "null channel array", true, true, 2, 256 },
    };

    // Each case uses a fresh engine on a noisy block that contains a NaN. The block must come back
    // bit for bit, the meters must stay at -120 dB, and nothing may reach the mix ring.
    for (const auto& c : cases)
    {
        FeedbackEngine engine;
        if (c.prepared)
            engine.prepare (48000.0, 128, 2);

        Channels block (2, 256);
        block.fillNoise (0.9, 9);
        block.at (0, 3) = notANumber;
        const Channels input (block);

        engine.process (c.nullPointers ? nullptr : block.pointers, c.numChannels, c.numSamples);

        for (size_t ch = 0; ch < 2; ++ch)
            EXPECT_TRUE (sameBits (block.data[ch], input.data[ch])) << c.name << ", channel " << ch;

        const auto snapshot = engine.getSnapshot();
        for (size_t ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (snapshot.inputLevelDb[ch], -120.0f) << c.name;
            EXPECT_EQ (snapshot.outputLevelDb[ch], -120.0f) << c.name;
        }
        EXPECT_EQ (FeedbackEngineProbe::monoFifo (engine).available(), 0u) << c.name;
    }
}

TEST (EngineFrame, MonoFeedsOnlyTheMixRingAndKeepsTheSecondMeters)
{
    FeedbackEngine engine;
    engine.prepare (48000.0, 512, 1);

    Channels block (1, 2000);
    // Noise of amplitude 0.5 peaks just under 20 * log10(0.5), about -6 dB, hence the -7 dB bound
    // on the input meter.
    block.fillNoise (0.5, 4);
    const Channels input (block);
    run (engine, block);

    const auto snapshot = engine.getSnapshot();
    EXPECT_EQ (snapshot.numChannels, 1);
    EXPECT_GT (snapshot.inputLevelDb[0], -7.0f);
    EXPECT_GT (snapshot.outputLevelDb[0], -10.0f);
    EXPECT_EQ (snapshot.inputLevelDb[1], -120.0f);
    EXPECT_EQ (snapshot.outputLevelDb[1], -120.0f);

    EXPECT_EQ (FeedbackEngineProbe::leftFifo (engine).available(), 0u);
    EXPECT_EQ (FeedbackEngineProbe::rightFifo (engine).available(), 0u);

    // The mix ring carries the channel after the 80 Hz high-pass.
    Channels reference (input);
    // A separate HighPassFilter at the same rate gives the reference. Bit equality shows the
    // single channel reaches the mix ring high-passed, with no averaging or scaling.
    HighPassFilter highPass;
    highPass.prepare (48000.0);
    highPass.process (reference.pointers, 1, 2000);
    EXPECT_TRUE (sameBits (popAll (FeedbackEngineProbe::monoFifo (engine)), reference.data[0]));
}

TEST (EngineFrame, StereoRingsCarryTheHighPassedSignalBeforeTheNotches)
{
    constexpr int length = 48000;
    FeedbackEngine engine;
    engine.prepare (48000.0, 480, 2);
    // The -30 dB notch at 1 kHz is queued before the first block, so it applies to the whole 1 kHz
    // tone: 0.5 on the left and 0.25 on the right.
    FeedbackEngineProbe::commandQueue (engine).push (NotchCommand { 0, true, 1000.0, 10.0, -30.0 });

    Channels block (2, length);
    block.data[0] = testsignals::sine (1000.0, 0.5, length, 48000.0);
    block.data[1] = testsignals::sine (1000.0, 0.25, length, 48000.0, 1.0);
    block.refreshPointers();
    const Channels input (block);
    run (engine, block);

    Channels highPassed (input);
    HighPassFilter highPass;
    highPass.prepare (48000.0);
    highPass.process (highPassed.pointers, 2, length);

    const auto left = popAll (FeedbackEngineProbe::leftFifo (engine));
    const auto right = popAll (FeedbackEngineProbe::rightFifo (engine));
    const auto mono = popAll (FeedbackEngineProbe::monoFifo (engine));
    EXPECT_TRUE (sameBits (left, highPassed.data[0]));
    EXPECT_TRUE (sameBits (right, highPassed.data[1]));
    ASSERT_EQ (mono.size(), static_cast<size_t> (length));
    for (size_t i = 0; i < mono.size(); ++i)
        ASSERT_EQ (mono[i], (left[i] + right[i]) * 0.5f) << "mix sample " << i;

    // The notch is audible at the output, but not in what the analysis sees.
    const int tail = length / 4;
    const double inDb = testsignals::rmsDb (input.data[0].data() + length - tail, tail);
    const double outDb = testsignals::rmsDb (block.data[0].data() + length - tail, tail);
    const double feedDb = testsignals::rmsDb (left.data() + length - tail, tail);
    EXPECT_LT (outDb, inDb - 25.0) << "notch at 1 kHz, -30 dB: in " << inDb << " dB, out " << outDb << " dB";
    EXPECT_NEAR (feedDb, inDb, 0.1) << "analysis feed at 1 kHz: " << feedDb << " dB";
}

TEST (EngineFrame, SilentSubBlockReadsMinus180DbOnEveryProcessedMeter)
{
    FeedbackEngine engine;
    engine.prepare (48000.0, 256, 2);
    // An all-zero block has a peak of 0, which the meters must show as -180 dB on input and
    // output, the same as levelDb(0).
    Channels silence (2, 256);
    run (engine, silence);

    const auto snapshot = engine.getSnapshot();
    for (size_t c = 0; c < 2; ++c)
    {
        EXPECT_FLOAT_EQ (snapshot.inputLevelDb[c], -180.0f) << "channel " << c;
        EXPECT_FLOAT_EQ (snapshot.outputLevelDb[c], -180.0f) << "channel " << c;
    }
}

namespace
{
/** Two engines fed the same signal; only the first one's switches change. The second
    gives the processed ("wet") signal that the first blends from. */
struct SwitchFixture
{
    explicit SwitchFixture (double sampleRate)
    {
        // Both engines receive the same 4800 samples of warm-up noise, so their filter states
        // match when step begins. Only engine's switches change afterwards.
        for (auto* e : { &engine, &reference })
            e->prepare (sampleRate, 512, 2);
        Channels warmUp (2, 4800);
        warmUp.fillNoise (0.95, 100);
        Channels copy (warmUp);
        run (engine, warmUp);
        run (reference, copy);
    }

    /** Runs n new samples of noise through both engines: dry, out (switched engine) and wet. */
    void step (int n, uint32_t seed)
    {
        // Each step uses fresh noise. out and wet start as copies of dry, and the assignment
        // operator rebuilds their pointers.
        dry = Channels (2, n);
        dry.fillNoise (0.95, seed);
        out = dry;
        wet = dry;
        run (engine, out);
        run (reference, wet);
    }

    FeedbackEngine engine, reference;
    // Each starts as a one-sample block; step replaces all three before they are read.
    Channels dry { 2, 1 }, out { 2, 1 }, wet { 2, 1 };
};
} // namespace

TEST (EngineFrame, BypassCrossfadesInAStraightLineToTheExactInputAndBack)
{
    // With bypass on, the output slides linearly from wet to dry over 480 samples (10 ms at 48
    // kHz). At sample i the dry weight is (i + 1) / 480, so sample 239 is the plain average of dry
    // and wet; from sample 480 on, the output is the input exactly.
    SwitchFixture f (48000.0);
    f.engine.setSettings (switches (true, false));
    f.step (1000, 200);

    int wetDiffers = 0;
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < 1000; ++i)
        {
            const double d = f.dry.at (c, i), w = f.wet.at (c, i), y = f.out.at (c, i);
            // Counts the samples where processing made a visible difference; with too few, the
            // crossfade check would prove nothing.
            wetDiffers += std::abs (d - w) > 1e-3 ? 1 : 0;
            if (i < 479)
            {
                const double mix = (i + 1) / 480.0;
                ASSERT_NEAR (y, d * mix + (1.0 - mix) * w, 1e-6) << "channel " << c << " sample " << i;
            }
            else if (i >= 480)
            {
                ASSERT_EQ (f.out.at (c, i), f.dry.at (c, i)) << "fully bypassed: channel " << c << " sample " << i;
            }
        }
    }
    ASSERT_GT (wetDiffers, 100) << "the processed signal must differ from the input for this test to mean anything";

    // The processed path kept running while bypassed: back to it in 480 samples.
    f.engine.setSettings (switches (false, false));
    // With bypass off, the ramp runs the same line backwards. Then the output equals the reference
    // engine exactly, which shows the wet path kept its state while bypassed.
    f.step (1000, 300);
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < 1000; ++i)
        {
            const double d = f.dry.at (c, i), w = f.wet.at (c, i), y = f.out.at (c, i);
            if (i < 479)
            {
                const double mix = 1.0 - (i + 1) / 480.0;
                ASSERT_NEAR (y, d * mix + (1.0 - mix) * w, 1e-6) << "channel " << c << " sample " << i;
            }
            else if (i >= 480)
            {
                ASSERT_EQ (f.out.at (c, i), f.wet.at (c, i)) << "bypass off: channel " << c << " sample " << i;
            }
        }
    }
}

TEST (EngineFrame, MuteFadesToSilenceWithinTenMilliseconds)
{
    struct Case
    {
        double sampleRate;
        bool bypass;
    };
    for (const auto& c : { Case { 48000.0, true }, Case { 48000.0, false }, Case { 44100.0, true } })
    {
        // The fade lasts lround(0.01 * sampleRate) samples: 480 at 48 kHz and 441 at 44.1 kHz.
        const int rampLength = static_cast<int> (std::lround (0.01 * c.sampleRate));
        const auto label = ::testing::Message() << c.sampleRate << " Hz, bypass " << c.bypass;

        SwitchFixture f (c.sampleRate);
        f.engine.setSettings (switches (c.bypass, true));
        f.step (2 * rampLength, 400);

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < 2 * rampLength; ++i)
            {
                // Sample i may not exceed the gain 1 - (i + 1) / rampLength times the larger of
                // dry and wet, because with bypass on the fading signal is itself a blend of the
                // two. The 1e-6 absorbs float rounding, and from rampLength on the output must be
                // exactly 0.
                const double gain = std::max (0.0, 1.0 - (i + 1.0) / rampLength);
                const double bound = gain * std::max (std::abs (f.dry.at (ch, i)), std::abs (f.wet.at (ch, i))) + 1e-6;
                if (i >= rampLength)
                    ASSERT_EQ (f.out.at (ch, i), 0.0f) << label << ", channel " << ch << " sample " << i;
                else
                    ASSERT_LE (std::abs (f.out.at (ch, i)), bound) << label << ", channel " << ch << " sample " << i;
            }
        }
        EXPECT_GT (std::abs (f.out.at (0, 0)), 0.0f) << label << ": the fade starts from the signal, not from silence";
    }
}

TEST (EngineFrame, PrepareStartsInTheSwitchesEndStateWithoutARamp)
{
    for (const bool mute : { false, true })
    {
        // The switches are set on an unprepared engine, and prepare puts them in their end state
        // without a ramp. A bypassed output then equals the input bit for bit from sample 0, and a
        // muted output is all zeros.
        FeedbackEngine engine;
        engine.setSettings (switches (true, mute));
        engine.prepare (48000.0, 512, 2);

        Channels block (2, 300);
        block.fillNoise (0.95, 8);
        const Channels input (block);
        run (engine, block);

        for (size_t c = 0; c < 2; ++c)
        {
            if (mute)
                EXPECT_EQ (*std::max_element (block.data[c].begin(), block.data[c].end(),
                                              [] (float a, float b) { return std::abs (a) < std::abs (b); }),
                           0.0f)
                    << "muted from the first sample, channel " << c;
            else
                EXPECT_TRUE (sameBits (block.data[c], input.data[c])) << "bypassed from the first sample, channel " << c;
        }
    }
}

TEST (EngineFrame, NonFiniteInputSamplesBecomeSilenceBeforeAnythingSeesThem)
{
    struct Case
    {
        const char* name;
        bool bypassed;
    };
    for (const auto& c : { Case { "processed", false }, Case { "bypassed", true } })
    {
        FeedbackEngine engine;
        engine.setSettings (switches (c.bypassed, false));
        engine.prepare (48000.0, 256, 2);

        Channels block (2, 1000);
        block.fillNoise (0.5, 12);
        // Samples 255 and 256 sit on either side of the first sub-block boundary, and 999 is the
        // very last sample.
        const int bad[] = { 0, 17, 255, 256, 600, 999 };
        const float badValues[] = { notANumber, infinity, -infinity, notANumber, -notANumber, infinity };
        float finitePeak[2] = { 0.0f, 0.0f };
        for (size_t k = 0; k < std::size (bad); ++k)
        {
            block.at (0, bad[k]) = badValues[k];
            // The right channel takes the next index in the list, so each channel gets its bad
            // values at different places.
            block.at (1, bad[(k + 1) % std::size (bad)]) = badValues[k];
        }
        // The meter reads the last sub-block (samples 768 to 999).
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 768; i < 1000; ++i)
                if (std::isfinite (block.at (ch, i)))
                    finitePeak[ch] = std::max (finitePeak[ch], std::abs (block.at (ch, i)));
        const Channels input (block);

        run (engine, block);

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < 1000; ++i)
            {
                ASSERT_TRUE (std::isfinite (block.at (ch, i))) << c.name << ", channel " << ch << " sample " << i;
                if (c.bypassed)
                {
                    const float in = input.data[static_cast<size_t> (ch)][static_cast<size_t> (i)];
                    // When bypassed, finite samples pass unchanged and each non-finite sample
                    // becomes exactly 0.
                    ASSERT_EQ (block.at (ch, i), std::isfinite (in) ? in : 0.0f) << c.name << ", channel " << ch << " sample " << i;
                }
            }
        }
        // The last 100 samples of channel 0 include the zeroed sample 999, and their level must
        // still be above -20 dB.
        EXPECT_GT (testsignals::rmsDb (block.data[0].data() + 900, 100), -20.0) << c.name << ": the path recovers";

        const auto snapshot = engine.getSnapshot();
        for (size_t ch = 0; ch < 2; ++ch)
        {
            // Non-finite samples count as 0, so the input meter equals the peak of the finite
            // samples in the last sub-block.
            EXPECT_FLOAT_EQ (snapshot.inputLevelDb[ch], levelDb (finitePeak[ch])) << c.name << ", channel " << ch;
            EXPECT_TRUE (std::isfinite (snapshot.outputLevelDb[ch])) << c.name << ", channel " << ch;
        }
        EXPECT_TRUE (std::isfinite (snapshot.expanderGainDb)) << c.name;

        for (auto* fifo : { &FeedbackEngineProbe::monoFifo (engine), &FeedbackEngineProbe::leftFifo (engine),
                            &FeedbackEngineProbe::rightFifo (engine) })
        {
            // Each ring received all 1000 samples, and every one of them, including those in the
            // bad positions, must be finite.
            const auto fed = popAll (*fifo);
            EXPECT_EQ (fed.size(), 1000u) << c.name;
            EXPECT_TRUE (std::all_of (fed.begin(), fed.end(), [] (float x) { return std::isfinite (x); })) << c.name;
        }
    }
}

TEST (EngineFrame, SettingsAreClampedAndNonFiniteValuesFallBackToDefaults)
{
    constexpr double dnan = std::numeric_limits<double>::quiet_NaN();
    constexpr double dinf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        double strength;
        int sensitivity;
        double noiseDb;
        double expectStrength;
        int expectSensitivity;
        double expectNoiseDb;
    };
    // The table shows the ranges: strength 0 to 1, sensitivity 0 to 2 and noiseDb -15 to 0. A
    // non-finite strength becomes 0.6 and a non-finite noiseDb becomes 0. ringout and mute are set
    // to show that switches are stored as given, while lockFixed and bypass keep their default
    // false.
    const Case cases[] = {
        { "in range", 0.25, 2, -7.5, 0.25, 2, -7.5 },
        { "above range", 1.5, 7, 3.0, 1.0, 2, 0.0 },
        { "below range", -0.2, -3, -20.0, 0.0, 0, -15.0 },
        { "edges", 1.0, 0, -15.0, 1.0, 0, -15.0 },
        { "NaN", dnan, 1, dnan, 0.6, 1, 0.0 },
        { "+infinity", dinf, 1, dinf, 0.6, 1, 0.0 },
        { "-infinity", -dinf, 1, -dinf, 0.6, 1, 0.0 },
    };

    FeedbackEngine engine;
    for (const auto& c : cases)
    {
        EngineSettings s;
        s.strength = c.strength;
        s.sensitivity = c.sensitivity;
        s.noiseDb = c.noiseDb;
        s.ringout = true;
        s.mute = true;
        engine.setSettings (s);

        EXPECT_EQ (FeedbackEngineProbe::strength (engine).load(), c.expectStrength) << c.name;
        EXPECT_EQ (FeedbackEngineProbe::sensitivity (engine).load(), c.expectSensitivity) << c.name;
        EXPECT_EQ (FeedbackEngineProbe::noiseDb (engine).load(), c.expectNoiseDb) << c.name;
        EXPECT_TRUE (FeedbackEngineProbe::ringout (engine).load()) << c.name;
        EXPECT_FALSE (FeedbackEngineProbe::lockFixed (engine).load()) << c.name;
        EXPECT_FALSE (FeedbackEngineProbe::bypass (engine).load()) << c.name;
        EXPECT_TRUE (FeedbackEngineProbe::mute (engine).load()) << c.name;
    }
}

TEST (EngineFrame, ClearRequestOnlyEverGrowsToAll)
{
    struct Case
    {
        int32_t pending;
        bool includeFixed;
        int32_t expected;
    };
    // requestReset only widens a pending request. From none it becomes dynamicOnly or all, from
    // dynamicOnly it can become all, and all stays all.
    const Case cases[] = {
        { none, false, dynamicOnly }, { none, true, all },
        { dynamicOnly, false, dynamicOnly }, { dynamicOnly, true, all },
        { all, false, all }, { all, true, all },
    };

    for (const auto& c : cases)
    {
        FeedbackEngine engine;
        FeedbackEngineProbe::resetRequest (engine).store (c.pending);
        engine.requestReset (c.includeFixed);
        EXPECT_EQ (FeedbackEngineProbe::resetRequest (engine).load(), c.expected)
            << "pending " << c.pending << ", includeFixed " << c.includeFixed;
    }
}

TEST (EngineFrame, PrepareKeepsAPendingClearRequestAndTheSettings)
{
    FeedbackEngine engine;
    EngineSettings s;
    s.strength = 0.9;
    s.lockFixed = true;
    engine.setSettings (s);
    engine.requestReset (true);

    // Settings stored and a clear request made before prepare both survive it.
    engine.prepare (48000.0, 512, 2);

    EXPECT_EQ (FeedbackEngineProbe::resetRequest (engine).load(), all);
    EXPECT_EQ (FeedbackEngineProbe::strength (engine).load(), 0.9);
    EXPECT_TRUE (FeedbackEngineProbe::lockFixed (engine).load());
}

TEST (SpscRing, PushIntoAPartlyFullRingWritesOnlyWhatFits)
{
    SampleFifo fifo;
    const size_t capacity = fifo.capacity();
    ASSERT_EQ (capacity, 65536u);

    // capacity - 300 samples leave room for only 300 more. The 1000-sample push then takes just
    // its first 300, reports 300 and drops the rest instead of overwriting.
    std::vector<float> first (capacity - 300);
    for (size_t i = 0; i < first.size(); ++i)
        first[i] = static_cast<float> (i);
    ASSERT_EQ (fifo.push (first.data(), first.size()), first.size());

    std::vector<float> second (1000);
    for (size_t i = 0; i < second.size(); ++i)
        second[i] = -1.0f - static_cast<float> (i);
    EXPECT_EQ (fifo.push (second.data(), second.size()), 300u);
    EXPECT_EQ (fifo.available(), capacity);
    EXPECT_EQ (fifo.push (second.data(), 1), 0u) << "a full ring takes nothing";

    // out is 10 longer than the capacity and prefilled with 99, so a pop that wrote past its count
    // would show.
    std::vector<float> out (capacity + 10, 99.0f);
    ASSERT_EQ (fifo.pop (out.data(), out.size()), capacity);
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ (out[i], first[i]) << "nothing already in the ring is overwritten, index " << i;
    for (size_t i = 0; i < 300; ++i)
        ASSERT_EQ (out[first.size() + i], second[i]) << "the first samples of the block are kept, index " << i;
    EXPECT_EQ (out[capacity], 99.0f) << "pop writes only what it read";
    EXPECT_EQ (fifo.pop (out.data(), out.size()), 0u);

    // After a wrap-around the ring goes on in order.
    ASSERT_EQ (fifo.push (second.data(), 1000), 1000u);
    // After a full cycle of 65536 samples in and out, 1000 more go in and 400 come out in order,
    // leaving 600.
    ASSERT_EQ (fifo.pop (out.data(), 400), 400u);
    EXPECT_EQ (out[0], second[0]);
    EXPECT_EQ (out[399], second[399]);
    EXPECT_EQ (fifo.available(), 600u);

    fifo.clear();
    EXPECT_EQ (fifo.available(), 0u);
    EXPECT_EQ (fifo.pop (out.data(), 1), 0u);
}

TEST (SpscRing, CommandQueueDropsTheCommandThatFindsItFull)
{
    NotchCommandQueue queue;
    ASSERT_EQ (queue.capacity(), 1024u);

    NotchCommand popped;
    EXPECT_FALSE (queue.pop (popped));

    for (int i = 0; i < 1024; ++i)
        ASSERT_TRUE (queue.push (NotchCommand { i % 24, true, 100.0 + i, 30.0, -1.0 })) << "command " << i;
    // The 1025th push returns false. The 1024 queued commands then come out in order, so only the
    // new command is dropped.
    EXPECT_FALSE (queue.push (NotchCommand { 7, true, 5.0, 30.0, -1.0 }));

    for (int i = 0; i < 1024; ++i)
    {
        ASSERT_TRUE (queue.pop (popped));
        ASSERT_EQ (popped.slot, i % 24);
        ASSERT_EQ (popped.frequencyHz, 100.0 + i);
    }
    EXPECT_FALSE (queue.pop (popped));
}
