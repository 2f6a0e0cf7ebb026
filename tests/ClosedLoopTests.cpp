#include "ClosedLoopFixture.h"

#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>

// The engine in a closed acoustic loop: a loudspeaker-to-microphone path with a room
// response, its gain set against the path's maximum stable gain (MSG) computed from the
// open loop's frequency response.
namespace
{
using namespace closedloop;

constexpr double sampleRate = 48000.0;
constexpr double sourceLevelDb = -30.0;   // a talker at a realistic distance from the microphone

struct RoomCase
{
    const char* name;
    uint32_t seed;   // 0: the measured room
};

std::vector<float> roomFor (const RoomCase& room)
{
    return room.seed == 0 ? loadMeasuredRoom (sampleRate) : makeSeededRoom (room.seed, sampleRate);
}

void PrintTo (const RoomCase& room, std::ostream* out) { *out << room.name; }

const RoomCase rooms[] = { { "SeededRoom11", 11 }, { "SeededRoom23", 23 }, { "MeasuredRoom", 0 } };

enum class Source { pinkNoise, speech };

std::vector<float> makeSource (Source source)
{
    return source == Source::speech ? speechSource (sourceLevelDb, sampleRate)
                                    : pinkNoiseSource (sourceLevelDb, 30.0, sampleRate, 20240611);
}

const char* nameOf (Source source) { return source == Source::speech ? "speech" : "pink noise"; }

EngineSettings suppressorOn()
{
    EngineSettings settings;
    settings.strength = 0.6;   // "Medium" sensitivity and the default strength
    settings.sensitivity = 1;
    return settings;
}

EngineSettings bypassed()
{
    auto settings = suppressorOn();
    settings.bypass = true;
    return settings;
}

double octavesApart (double a, double b) { return std::abs (std::log2 (a / b)); }
} // namespace

//==============================================================================
TEST (ClosedLoopFixture, PartitionedConvolutionMatchesTheDirectSum)
{
    // A path of a one-block delay and 3000 random taps, fed with random blocks.
    constexpr int blockSize = 256;
    std::vector<float> path (blockSize, 0.0f);
    const auto taps = testsignals::whiteNoise (1.0, 3000, 17);
    path.insert (path.end(), taps.begin(), taps.end());
    const auto input = testsignals::whiteNoise (1.0, 40 * blockSize, 18);

    PartitionedConvolver convolver (path, blockSize);
    std::vector<float> block (blockSize);
    double worst = 0.0;
    for (int b = 0; b < 40; ++b)
    {
        convolver.nextOutput (block.data());
        for (int i = 0; i < blockSize; ++i)
        {
            const int n = b * blockSize + i;
            double expected = 0.0;
            for (int k = 0; k <= n && k < static_cast<int> (path.size()); ++k)
                expected += static_cast<double> (path[static_cast<size_t> (k)]) * input[static_cast<size_t> (n - k)];
            worst = std::max (worst, std::abs (block[static_cast<size_t> (i)] - expected));
        }
        convolver.pushInput (input.data() + b * blockSize);
    }
    EXPECT_LT (worst, 1e-3) << "largest difference from the direct convolution";

    // Without the delay the output would need the block it is computed for.
    EXPECT_THROW (PartitionedConvolver (taps, blockSize), std::invalid_argument);
}

//==============================================================================
class ClosedLoopHowl : public ::testing::TestWithParam<RoomCase>
{
};

TEST_P (ClosedLoopHowl, BypassedLoopHowlsThreeDbAboveItsStableGainAndNotBelow)
{
    const auto room = roomFor (GetParam());
    ASSERT_FALSE (room.empty()) << "room response not available";

    ClosedLoop stable (room), howling (room);
    const LoopPathResponse response (howling.path(), sampleRate, false);  // bypassed: no high-pass in the loop
    const double loopGainDb = response.maxStableGainDb() + 3.0;

    for (auto* loop : { &stable, &howling })
    {
        loop->setSettings (bypassed());
        loop->setSource (makeSource (Source::pinkNoise));
    }
    stable.setLoopGainDb (response.maxStableGainDb() - 3.0);
    howling.setLoopGainDb (loopGainDb);
    stable.run (4.0);
    howling.run (4.0);

    // 3 dB below its stable gain the loop colours the noise but keeps it at its level.
    EXPECT_LT (levelDb (stable.outputSignal(), sampleRate, 2.0, 4.0), sourceLevelDb + 3.0) << GetParam().name;
    EXPECT_EQ (stable.clippedSamples(), 0) << GetParam().name;

    const auto levels = windowLevelsDb (howling.outputSignal(), sampleRate, 0.0, 4.0, 0.1);
    const auto rise = std::find_if (levels.begin(), levels.end(), [] (double l) { return l > sourceLevelDb + 20.0; });
    ASSERT_NE (rise, levels.end()) << GetParam().name << ": the output never rose 20 dB above the source; last 100 ms at "
                                   << levels.back() << " dBFS";
    EXPECT_LT (0.1 * static_cast<double> (rise - levels.begin()), 3.0) << GetParam().name << ": the howl took too long to build";
    EXPECT_GT (levelDb (howling.outputSignal(), sampleRate, 3.0, 4.0), sourceLevelDb + 20.0) << GetParam().name;

    // A howl is one tone: most of the power within 10 Hz of one frequency (the clipped
    // microphone adds its harmonics), and there the open loop's gain is above unity.
    const auto peak = dominantPeak (howling.outputSignal(), sampleRate, 2.0, 4.0, 10.0);
    EXPECT_GT (peak.powerFraction, 0.5) << GetParam().name << ": strongest component at " << peak.frequencyHz << " Hz";
    EXPECT_GT (response.largestLoopGainDbNear (peak.frequencyHz, loopGainDb, 5.0), 0.0)
        << GetParam().name << ": howl at " << peak.frequencyHz << " Hz, MSG reached at " << response.howlFrequencyHz() << " Hz";
}

INSTANTIATE_TEST_SUITE_P (ClosedLoop, ClosedLoopHowl, ::testing::ValuesIn (rooms),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
namespace
{
struct SuppressionCase
{
    RoomCase room;
    Source source;
};

void PrintTo (const SuppressionCase& c, std::ostream* out) { *out << c.room.name << ", " << nameOf (c.source); }
} // namespace

class ClosedLoopSuppression : public ::testing::TestWithParam<SuppressionCase>
{
};

TEST_P (ClosedLoopSuppression, HoldsTheLoopThreeDbAboveItsStableGain)
{
    const auto& [roomCase, source] = GetParam();
    const auto room = roomFor (roomCase);
    ASSERT_FALSE (room.empty()) << "room response not available";
    const auto sourceSignal = makeSource (source);
    ASSERT_FALSE (sourceSignal.empty()) << "speech recording not available";

    std::ostringstream label;
    label << roomCase.name << ", " << nameOf (source);

    constexpr double runSec = 90.0;
    constexpr double tailSec = 45.0;   // the settled part of the run

    // Reference: the same loop bypassed, 3 dB below its stable gain.
    ClosedLoop reference (room);
    const LoopPathResponse bypassResponse (reference.path(), sampleRate, false);
    const double msgDb = bypassResponse.maxStableGainDb();
    reference.setSettings (bypassed());
    reference.setSource (sourceSignal);
    reference.setLoopGainDb (msgDb - 3.0);
    reference.run (runSec);

    ClosedLoop loop (room);
    const LoopPathResponse activeResponse (loop.path(), sampleRate, true);  // the engine's high-pass is in the loop
    const double loopGainDb = msgDb + 3.0;
    loop.setSettings (suppressorOn());
    loop.setSource (sourceSignal);
    loop.setLoopGainDb (loopGainDb);
    loop.run (runSec);

    // Bounded: in the settled part the output is within a few dB of the stable reference
    // (the engine's 80 Hz high-pass and its notches take a little off), and its loudest
    // 100 ms is no howl burst.
    const double from = runSec - tailSec;
    const double referenceDb = levelDb (reference.outputSignal(), sampleRate, from, runSec);
    const double suppressedDb = levelDb (loop.outputSignal(), sampleRate, from, runSec);
    EXPECT_LT (suppressedDb, referenceDb + 3.0) << label.str() << ": reference " << referenceDb << " dBFS";
    EXPECT_GT (suppressedDb, referenceDb - 6.0) << label.str() << ": reference " << referenceDb << " dBFS";

    const auto referenceWindows = windowLevelsDb (reference.outputSignal(), sampleRate, from, runSec, 0.1);
    const auto suppressedWindows = windowLevelsDb (loop.outputSignal(), sampleRate, from, runSec, 0.1);
    const double loudestReference = *std::max_element (referenceWindows.begin(), referenceWindows.end());
    const double loudestSuppressed = *std::max_element (suppressedWindows.begin(), suppressedWindows.end());
    EXPECT_LT (loudestSuppressed, loudestReference + 6.0) << label.str();
    EXPECT_EQ (loop.clippedSamples(), 0) << label.str();

    // Every notch sits where the loop rings: within a few Hz of a frequency where the open
    // loop's gain (without notches) comes within 1 dB of unity, where the closed loop can lift
    // the noise by some 20 dB. Checked with pink noise only: a voice's own steady harmonics,
    // lifted by a resonance a few dB below unity, look just like a ring.
    std::vector<double> placedHz;
    for (const auto& [timeSec, event] : loop.events())
    {
        if (event.type != created && event.type != recycled)
            continue;
        placedHz.push_back (event.frequencyHz);
        EXPECT_NE (event.type, recycled) << label.str() << ": all 24 slots were in use at " << timeSec << " s";
        if (source == Source::pinkNoise)
        {
            EXPECT_GT (activeResponse.largestLoopGainDbNear (event.frequencyHz, loopGainDb, 5.0), -1.0)
                << label.str() << ": notch at " << event.frequencyHz << " Hz placed at " << timeSec << " s";
        }
    }
    ASSERT_FALSE (placedHz.empty()) << label.str() << ": no notch placed";

    // Settled: the placements die out. A ring that returns after its notch was freed gets
    // a notch that releases four times slower (then twenty times), so in 90 s no
    // frequency is cut more than three times, and few cuts happen in the last third.
    for (size_t i = 0; i < placedHz.size(); ++i)
    {
        const auto isNear = [f = placedHz[i]] (double g) { return octavesApart (f, g) < 1.0 / 24.0; };
        if (std::any_of (placedHz.begin(), placedHz.begin() + static_cast<std::ptrdiff_t> (i), isNear))
            continue;  // counted with its first cut
        const auto times = std::count_if (placedHz.begin(), placedHz.end(), isNear);
        EXPECT_LE (times, 3) << label.str() << ": the ring near " << placedHz[i] << " Hz was cut " << times << " times";
    }
    std::ostringstream late;
    for (const auto& [timeSec, event] : loop.events())
        if (timeSec >= 60.0 && (event.type == created || event.type == recycled))
            late << " " << event.frequencyHz << " Hz at " << timeSec << " s;";
    EXPECT_LE (countPlacements (loop.events(), 60.0), 4) << label.str() << ": late placements" << late.str();
}

INSTANTIATE_TEST_SUITE_P (ClosedLoop, ClosedLoopSuppression,
                          ::testing::Values (SuppressionCase { rooms[0], Source::pinkNoise }, SuppressionCase { rooms[0], Source::speech },
                                             SuppressionCase { rooms[1], Source::pinkNoise }, SuppressionCase { rooms[1], Source::speech },
                                             SuppressionCase { rooms[2], Source::pinkNoise }, SuppressionCase { rooms[2], Source::speech }),
                          [] (const auto& info)
                          { return std::string (info.param.room.name) + (info.param.source == Source::speech ? "Speech" : "PinkNoise"); });

//==============================================================================
namespace
{
/** A minute of the source through the engine with no acoustic path at all: the notches
    it places, as "frequency Hz at time s" for a failure message. */
std::vector<std::string> notchesWithoutLoop (Source source)
{
    const auto sourceSignal = makeSource (source);
    if (sourceSignal.empty())
    {
        ADD_FAILURE() << "speech recording not available";
        return {};
    }

    ClosedLoop loop (roomFor (rooms[0]));
    loop.openLoop();
    loop.setSettings (suppressorOn());
    loop.setSource (sourceSignal);
    loop.run (60.0);

    // The open loop really carried the program: the engine saw it at its level.
    EXPECT_NEAR (levelDb (loop.microphoneSignal(), sampleRate, 0.0, 60.0), sourceLevelDb, 0.5) << nameOf (source);

    std::vector<std::string> placed;
    for (const auto& [timeSec, event] : loop.events())
    {
        if (event.type == created || event.type == recycled)
        {
            std::ostringstream text;
            text << event.frequencyHz << " Hz at " << timeSec << " s";
            placed.push_back (text.str());
        }
    }
    return placed;
}

std::string joined (const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += " " + line + ";";
    return text;
}
} // namespace

TEST (ClosedLoopWithoutLoop, AMinuteOfPinkNoisePlacesNoNotch)
{
    const auto placed = notchesWithoutLoop (Source::pinkNoise);
    EXPECT_TRUE (placed.empty()) << joined (placed);
}

TEST (ClosedLoopWithoutLoop, AMinuteOfSpeechPlacesAtMostTheNotchOfItsPureVowel)
{
    // Near the end of its phrase the voice holds a vowel at about 291 Hz whose 2nd and 3rd
    // harmonics lie 30 dB and more below it; three steady spectra of that are a ring to
    // the detector, which notches it once. Any further notch is a false detection.
    const auto placed = notchesWithoutLoop (Source::speech);
    EXPECT_LE (placed.size(), 1u) << joined (placed);
}
