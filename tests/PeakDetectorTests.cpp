#include "engine/PeakDetector.h"
#include "engine/StftAnalyser.h"

#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int fftSize = 4096;
constexpr int hopSize = 1024;
constexpr int numBins = fftSize / 2 + 1;
constexpr double binHz = sampleRate / fftSize;
constexpr double defaultStrength = 0.6;

enum Sensitivity { low = 0, medium = 1, high = 2 };

/** The working thresholds the engine derives before every analysis step: both margins
    fall 3 dB per unit of strength, and the sensitivity moves the confirmation count. */
DetectorConfig workingConfig (double strength, int sensitivity)
{
    constexpr int offset[3] = { 3, 0, -1 };
    DetectorConfig config;
    config.prominenceDb -= 3.0 * strength;
    config.harmonicMarginDb -= 3.0 * strength;
    config.requiredFrames = std::max (1, offset[sensitivity] + config.requiredFrames);
    return config;
}

PeakDetector makeDetector (double strength, int sensitivity)
{
    PeakDetector detector;
    detector.prepare (sampleRate, fftSize);
    detector.config = workingConfig (strength, sensitivity);
    return detector;
}

const char* sensitivityName (int sensitivity)
{
    return sensitivity == low ? "Low" : sensitivity == medium ? "Medium" : "High";
}

//==============================================================================
// Real signals through the analyser.

struct Frame
{
    std::vector<DetectedPeak> peaks;
    std::vector<PeakTrack> tracks;
};

std::vector<Frame> analyse (const std::vector<float>& signal, double strength, int sensitivity)
{
    StftAnalyser analyser;
    analyser.prepare (sampleRate, fftSize, hopSize);
    auto detector = makeDetector (strength, sensitivity);

    std::vector<Frame> frames;
    for (const auto s : signal)
        if (analyser.push (s))
            frames.push_back ({ detector.detect (analyser.magnitudesDb), detector.tracks });
    return frames;
}

constexpr int numSpectra = 12;
constexpr int signalLength = fftSize + (numSpectra - 1) * hopSize;

std::vector<float> toneInNoise (double frequencyHz, uint32_t seed)
{
    auto signal = testsignals::sine (frequencyHz, 0.25, signalLength, sampleRate);
    testsignals::mixInto (signal, testsignals::whiteNoise (1e-3, signalLength, seed));
    return signal;
}

/** A tone whose frequency rises steadily by hzPerSpectrum every hop. */
std::vector<float> driftingTone (double startHz, double hzPerSpectrum, uint32_t seed)
{
    std::vector<float> signal (signalLength);
    double phase = 0.0;
    for (int i = 0; i < signalLength; ++i)
    {
        signal[static_cast<size_t> (i)] = static_cast<float> (0.25 * std::sin (phase));
        phase += 2.0 * std::numbers::pi * (startHz + hzPerSpectrum * i / hopSize) / sampleRate;
    }
    testsignals::mixInto (signal, testsignals::whiteNoise (1e-3, signalLength, seed));
    return signal;
}

/** Band-limited sawtooth: every harmonic up to 20 kHz at 1/h, like a bowed or sung note. */
std::vector<float> sawtooth (double fundamentalHz, uint32_t seed)
{
    std::vector<float> signal (signalLength, 0.0f);
    for (int h = 1; h * fundamentalHz < 20000.0; ++h)
        testsignals::mixInto (signal, testsignals::sine (h * fundamentalHz, 0.25 / h, signalLength, sampleRate));
    testsignals::mixInto (signal, testsignals::whiteNoise (1e-3, signalLength, seed));
    return signal;
}

struct Expectation
{
    double frequencyHz;
    int firstSpectrum;   // the spectrum (from 1) that first confirms it; 0 for never
    double withinHz = 2.0;
};

struct RealSignalCase
{
    std::string name;
    std::vector<float> signal;
    int sensitivity;
    double strength;
    std::vector<Expectation> expectations;
    bool neverTracked = false;  // not even a validated candidate in any spectrum
};

void checkCase (const RealSignalCase& c)
{
    SCOPED_TRACE (c.name + ", " + sensitivityName (c.sensitivity) + ", strength " + std::to_string (c.strength));

    const auto frames = analyse (c.signal, c.strength, c.sensitivity);
    ASSERT_EQ (frames.size(), static_cast<size_t> (numSpectra));

    for (const auto& e : c.expectations)
    {
        for (size_t f = 0; f < frames.size(); ++f)
        {
            const auto& peaks = frames[f].peaks;
            const bool confirmed = std::any_of (peaks.begin(), peaks.end(), [&] (const DetectedPeak& p)
                                                { return std::abs (p.frequencyHz - e.frequencyHz) < e.withinHz; });
            const bool expected = e.firstSpectrum > 0 && static_cast<int> (f) + 1 >= e.firstSpectrum;
            EXPECT_EQ (confirmed, expected) << e.frequencyHz << " Hz in spectrum " << f + 1;
        }
    }

    // Nothing but the expected rings is ever confirmed.
    for (size_t f = 0; f < frames.size(); ++f)
    {
        for (const auto& p : frames[f].peaks)
        {
            const bool wanted = std::any_of (c.expectations.begin(), c.expectations.end(), [&] (const Expectation& e)
                                             { return e.firstSpectrum > 0 && std::abs (p.frequencyHz - e.frequencyHz) < e.withinHz; });
            EXPECT_TRUE (wanted) << "unexpected ring at " << p.frequencyHz << " Hz, " << p.levelDb << " dB in spectrum " << f + 1;
        }

        if (c.neverTracked && ! frames[f].tracks.empty())
            ADD_FAILURE() << frames[f].tracks.size() << " tracks in spectrum " << f + 1 << ", the first at "
                          << frames[f].tracks.front().frequencyHz << " Hz";
    }
}
} // namespace

TEST (PeakDetectorOnRealSignals, ConfirmsPureTonesAndNothingElse)
{
    const double bin9Hz = 9 * binHz;        // the lowest bin searched, 105.5 Hz
    const double bin1024Hz = 1024 * binHz;  // the highest, 12 kHz

    auto toneAndOctave = toneInNoise (1000.0, 5);
    testsignals::mixInto (toneAndOctave, testsignals::sine (2000.0, 0.25, signalLength, sampleRate));

    const RealSignalCase cases[] = {
        { "1 kHz tone", toneInNoise (1000.0, 1), medium, defaultStrength, { { 1000.0, 3 } } },
        { "1 kHz tone", toneInNoise (1000.0, 2), low, 0.0, { { 1000.0, 6 } } },
        { "1 kHz tone", toneInNoise (1000.0, 3), high, 1.0, { { 1000.0, 2 } } },
        { "1 kHz tone", toneInNoise (1000.0, 4), medium, 1.0, { { 1000.0, 3 } } },
        // The octave is as loud as the tone: the tone has a harmonic, the octave has none.
        { "1 kHz tone with an equally loud 2 kHz", toneAndOctave, high, 1.0, { { 1000.0, 0 }, { 2000.0, 2 } } },
        { "sawtooth at 196 Hz", sawtooth (196.0, 6), high, 1.0, {} },
        { "sawtooth at 440 Hz", sawtooth (440.0, 7), high, 1.0, {} },
        { "sawtooth at 1.1 kHz", sawtooth (1100.0, 8), high, 1.0, {} },
        // 2 Hz per spectrum is beyond the 1.25 Hz tolerance at 500 Hz; 0.5 Hz is within it.
        { "500 Hz tone drifting 2 Hz per spectrum", driftingTone (500.0, 2.0, 9), medium, defaultStrength, {} },
        { "500 Hz tone drifting 0.5 Hz per spectrum", driftingTone (500.0, 0.5, 10), medium, defaultStrength,
          { { 503.0, 3, 5.0 } } },
        { "90 Hz tone", toneInNoise (90.0, 11), high, 1.0, {}, true },
        { "60 Hz tone", toneInNoise (60.0, 12), high, 1.0, {}, true },
        { "12.1 kHz tone", toneInNoise (12100.0, 13), high, 1.0, {}, true },
        { "15 kHz tone", toneInNoise (15000.0, 14), high, 1.0, {}, true },
        { "tone on the lowest searched bin", toneInNoise (bin9Hz, 15), high, 1.0, { { bin9Hz, 2 } } },
        { "tone on the highest searched bin", toneInNoise (bin1024Hz, 16), high, 1.0, { { bin1024Hz, 2 } } },
    };

    for (const auto& c : cases)
        checkCase (c);
}

TEST (PeakDetectorOnRealSignals, SteadyToneIsReportedAtItsFrequencyAndLevel)
{
    const auto frames = analyse (toneInNoise (1000.0, 21), defaultStrength, medium);
    ASSERT_GE (frames.size(), 3u);
    ASSERT_EQ (frames[2].peaks.size(), 1u);

    const double amplitudeDb = 20.0 * std::log10 (0.25);
    EXPECT_NEAR (frames[2].peaks[0].frequencyHz, 1000.0, 1.0);
    EXPECT_NEAR (frames[2].peaks[0].levelDb, amplitudeDb, 0.5);
}

TEST (PeakDetectorOnRealSignals, DriftBeyondToleranceRestartsTheCountEverySpectrum)
{
    // The drifting tone is a valid candidate in every spectrum; only its track breaks.
    const auto frames = analyse (driftingTone (500.0, 2.0, 31), defaultStrength, medium);
    ASSERT_EQ (frames.size(), static_cast<size_t> (numSpectra));

    for (size_t f = 0; f < frames.size(); ++f)
    {
        const auto& tracks = frames[f].tracks;
        ASSERT_EQ (tracks.size(), 1u) << "spectrum " << f + 1;
        // The window's centre lies 2048 samples, two hops, after its start.
        EXPECT_NEAR (tracks[0].frequencyHz, 500.0 + 2.0 * (2.0 + static_cast<double> (f)), 0.5) << "spectrum " << f + 1;
        EXPECT_EQ (tracks[0].frames, 1) << "spectrum " << f + 1 << " at " << tracks[0].frequencyHz << " Hz";
    }
}

TEST (PeakDetectorOnRealSignals, MaleVoiceConfirmsNothingAtLowAndMedium)
{
    // At "High" two spectra confirm a ring, and a partial of a held vowel can pass every
    // test for that long; the two slower settings must leave speech alone at any strength.
    auto voice = testsignals::loadTestRecording ("xmas.wav", sampleRate);
    ASSERT_GT (voice.size(), static_cast<size_t> (2 * sampleRate)) << "xmas.wav missing or short";

    // As recorded (it peaks near full scale), and 20 dB quieter so more of it is near the floor.
    auto quiet = voice;
    for (auto& s : quiet)
        s *= 0.1f;

    for (const auto* signal : { &voice, &quiet })
    {
        for (const int sensitivity : { low, medium })
        {
            for (const double strength : { 0.0, defaultStrength, 1.0 })
            {
                const auto frames = analyse (*signal, strength, sensitivity);
                ASSERT_GT (frames.size(), 100u);
                for (size_t f = 0; f < frames.size(); ++f)
                    for (const auto& p : frames[f].peaks)
                        ADD_FAILURE() << (signal == &voice ? "voice as recorded" : "voice 20 dB down") << ", "
                                      << sensitivityName (sensitivity) << ", strength " << strength << ": ring at "
                                      << p.frequencyHz << " Hz, " << p.levelDb << " dB in spectrum " << f + 1;
            }
        }
    }
}

//==============================================================================
// Hand-made spectra, where a rule's boundary is easier to place exactly.

namespace
{
std::vector<float> flatSpectrum (float levelDb = -120.0f)
{
    return std::vector<float> (numBins, levelDb);
}

/** Writes three bins whose parabolic fit peaks at exactly this frequency and level. */
void placePeak (std::vector<float>& spectrum, double frequencyHz, double levelDb)
{
    const auto bin = static_cast<int> (std::lround (frequencyHz / binHz));
    const double delta = frequencyHz / binHz - bin;
    // With l = c - (5 + 10 delta) and r = c - (5 - 10 delta) the parabola's vertex is at
    // bin + delta and 5 delta^2 above the centre bin.
    const double centre = levelDb - 5.0 * delta * delta;
    spectrum[static_cast<size_t> (bin)] = static_cast<float> (centre);
    spectrum[static_cast<size_t> (bin - 1)] = static_cast<float> (centre - (5.0 + 10.0 * delta));
    spectrum[static_cast<size_t> (bin + 1)] = static_cast<float> (centre - (5.0 - 10.0 * delta));
}

bool hasTrackNear (const PeakDetector& detector, double frequencyHz)
{
    return std::any_of (detector.tracks.begin(), detector.tracks.end(),
                        [&] (const PeakTrack& t) { return std::abs (t.frequencyHz - frequencyHz) < 0.01; });
}
} // namespace

TEST (PeakDetector, CandidateExactly10DbBelowTheLoudestPassesAndNoLower)
{
    // A validated candidate gets a track; a rejected one does not.
    const double loudHz = 100 * binHz, quietHz = 250 * binHz;

    struct Case { double belowDb; bool passes; };
    for (const auto c : { Case { 10.0, true }, Case { 10.01, false }, Case { 9.99, true } })
    {
        auto detector = makeDetector (defaultStrength, medium);
        auto spectrum = flatSpectrum();
        placePeak (spectrum, loudHz, 0.0);
        placePeak (spectrum, quietHz, -c.belowDb);

        detector.detect (spectrum);
        EXPECT_TRUE (hasTrackNear (detector, loudHz));
        EXPECT_EQ (hasTrackNear (detector, quietHz), c.passes) << "candidate " << c.belowDb << " dB below the loudest";
    }
}

TEST (PeakDetector, ProminenceOverTheThirdOctaveFollowsStrength)
{
    constexpr int peakBin = 85;  // 996 Hz: its third octave runs over bins 67 to 108
    constexpr float surroundDb = -60.0f;

    for (const double strength : { 0.0, defaultStrength, 1.0 })
    {
        const double prominenceDb = 18.0 - 3.0 * strength;
        for (const double excessDb : { 0.01, -0.01 })
        {
            auto detector = makeDetector (strength, medium);
            auto spectrum = flatSpectrum();
            std::fill (spectrum.begin() + 50, spectrum.begin() + 131, surroundDb);
            placePeak (spectrum, peakBin * binHz, surroundDb + prominenceDb + excessDb);

            detector.detect (spectrum);
            EXPECT_EQ (hasTrackNear (detector, peakBin * binHz), excessDb > 0)
                << "strength " << strength << ": peak " << prominenceDb + excessDb << " dB over its surroundings";
        }
    }
}

TEST (PeakDetector, HarmonicRegionsFollowStrengthAndSpanTwoBinsEachWay)
{
    constexpr int peakBin = 85;
    const double peakHz = peakBin * binHz;

    struct Case { int harmonic; int offsetBins; double belowMarginDb; bool passes; };
    const Case cases[] = {
        { 2, 0, 0.01, true },  { 2, 0, -0.01, false },
        { 3, 0, 0.01, true },  { 3, 0, -0.01, false },
        { 2, 2, -3.0, false }, { 2, -2, -3.0, false }, { 2, 3, -3.0, true }, { 2, -3, -3.0, true },
        { 3, 2, -3.0, false }, { 3, -3, -3.0, true },
    };

    for (const double strength : { 0.0, defaultStrength, 1.0 })
    {
        const double marginDb = 18.0 - 3.0 * strength;
        for (const auto& c : cases)
        {
            auto detector = makeDetector (strength, medium);
            auto spectrum = flatSpectrum();
            placePeak (spectrum, peakHz, 0.0);
            spectrum[static_cast<size_t> (c.harmonic * peakBin + c.offsetBins)] = static_cast<float> (-marginDb - c.belowMarginDb);

            detector.detect (spectrum);
            EXPECT_EQ (hasTrackNear (detector, peakHz), c.passes)
                << "strength " << strength << ", harmonic " << c.harmonic << " region, bin offset " << c.offsetBins
                << ", " << marginDb + c.belowMarginDb << " dB below the peak";
        }
    }
}

TEST (PeakDetector, TrackLevelRules)
{
    struct Case
    {
        const char* name;
        std::vector<double> levelsDb;
        std::vector<int> frames;
    };
    const Case cases[] = {
        { "steady", { 0, 0, 0, 0 }, { 1, 2, 3, 4 } },
        { "3 dB falls within 10 dB of the peak", { 0, -3, -6, -9 }, { 1, 2, 3, 4 } },
        { "3 dB fall ending 12 dB below the peak restarts", { 0, -3, -6, -9, -12, -12 }, { 1, 2, 3, 4, 1, 2 } },
        { "1 dB falls continue however far below the peak", { 0, -4, -8, -10, -11, -12, -13, -14.01 }, { 1, 2, 3, 4, 5, 6, 7, 1 } },
        { "the peak follows the highest level", { 0, 6, -3.9, -5 }, { 1, 2, 3, 1 } },
        { "rising always continues", { -40, -30, -20, -10, 0 }, { 1, 2, 3, 4, 5 } },
    };

    const double hz = 85 * binHz;
    for (const auto& c : cases)
    {
        auto detector = makeDetector (defaultStrength, medium);
        double peakDb = -1000.0;
        for (size_t i = 0; i < c.levelsDb.size(); ++i)
        {
            auto spectrum = flatSpectrum();
            placePeak (spectrum, hz, c.levelsDb[i]);
            const auto result = detector.detect (spectrum);

            ASSERT_EQ (detector.tracks.size(), 1u) << c.name << ", spectrum " << i + 1;
            const auto& track = detector.tracks[0];
            peakDb = c.frames[i] == 1 ? c.levelsDb[i] : std::max (peakDb, c.levelsDb[i]);
            EXPECT_EQ (track.frames, c.frames[i]) << c.name << ", spectrum " << i + 1 << " at " << c.levelsDb[i] << " dB";
            EXPECT_NEAR (track.peakDb, peakDb, 1e-4) << c.name << ", spectrum " << i + 1;
            EXPECT_EQ (result.size(), c.frames[i] >= 3 ? 1u : 0u) << c.name << ", spectrum " << i + 1;
        }
    }
}

TEST (PeakDetector, TwoCandidatesWithinToleranceOfOneTrackBothContinueIt)
{
    // Above 3.2 kHz the tolerance is 8 Hz, wider than half a bin: two neighbouring local
    // maxima pulled towards each other can both sit within it of one earlier peak.
    constexpr int b = 427;  // 5 kHz
    auto detector = makeDetector (defaultStrength, medium);

    auto single = flatSpectrum();
    placePeak (single, (b + 1) * binHz, 0.0);
    detector.detect (single);
    ASSERT_EQ (detector.tracks.size(), 1u);

    auto pair = flatSpectrum();
    for (const auto& [bin, db] : { std::pair { b - 1, -10.0f }, { b, 0.0f }, { b + 1, -0.5f }, { b + 2, 0.0f }, { b + 3, -10.0f } })
        pair[static_cast<size_t> (bin)] = db;

    detector.detect (pair);
    ASSERT_EQ (detector.tracks.size(), 2u);
    for (const auto& t : detector.tracks)
    {
        EXPECT_LT (std::abs (t.frequencyHz - (b + 1) * binHz), 8.0) << "the setup must put both within tolerance";
        EXPECT_EQ (t.frames, 2) << "candidate at " << t.frequencyHz << " Hz";
    }

    // Each then continues its own track, and both are confirmed on the third spectrum.
    const auto result = detector.detect (pair);
    EXPECT_EQ (result.size(), 2u);
    for (const auto& t : detector.tracks)
        EXPECT_EQ (t.frames, 3) << "candidate at " << t.frequencyHz << " Hz";
}

TEST (PeakDetector, OnlyTheFirstTrackWithinToleranceIsConsidered)
{
    // Two earlier peaks, the louder first in the track list, both within 8 Hz of the new
    // candidate. The candidate falls too far for the louder one's level rules, though it
    // would continue the quieter one: it must start again at 1, not look further.
    constexpr int b = 427;
    auto detector = makeDetector (defaultStrength, medium);

    auto pair = flatSpectrum();
    for (const auto& [bin, db] : { std::pair { b - 1, -30.0f }, { b, 0.0f }, { b + 1, -5.5f }, { b + 2, -5.0f }, { b + 3, -35.0f } })
        pair[static_cast<size_t> (bin)] = db;
    detector.detect (pair);

    const double candidateHz = (b + 0.93) * binHz;
    ASSERT_EQ (detector.tracks.size(), 2u);
    const auto louder = detector.tracks[0], quieter = detector.tracks[1];
    ASSERT_GT (louder.levelDb, quieter.levelDb);
    ASSERT_LT (std::abs (louder.frequencyHz - candidateHz), 8.0);
    ASSERT_LT (std::abs (quieter.frequencyHz - candidateHz), 8.0);

    const double levelDb = -10.0;
    ASSERT_LT (levelDb, louder.levelDb - 10.0);    // fails both rules of the louder track
    ASSERT_GE (levelDb, quieter.peakDb - 10.0);    // would pass the quieter one's

    auto single = flatSpectrum();
    placePeak (single, candidateHz, levelDb);
    detector.detect (single);
    ASSERT_EQ (detector.tracks.size(), 1u);
    EXPECT_EQ (detector.tracks[0].frames, 1);
}

TEST (PeakDetector, NothingAboveTheFloorYieldsNothingAndEndsEveryTrack)
{
    const double hz = 85 * binHz;
    auto detector = makeDetector (defaultStrength, medium);

    auto tone = flatSpectrum();
    placePeak (tone, hz, -20.0);
    detector.detect (tone);
    detector.detect (tone);
    ASSERT_EQ (detector.tracks.size(), 1u);
    ASSERT_EQ (detector.tracks[0].frames, 2);

    // Peaks reaching exactly the floor, on a background just under it.
    auto atFloor = flatSpectrum (-90.0f);
    for (const int bin : { 20, 85, 300, 1000 })
        atFloor[static_cast<size_t> (bin)] = -80.0f;

    EXPECT_TRUE (detector.detect (atFloor).empty());
    EXPECT_TRUE (detector.tracks.empty());

    // The ring is back: its count starts again.
    detector.detect (tone);
    ASSERT_EQ (detector.tracks.size(), 1u);
    EXPECT_EQ (detector.tracks[0].frames, 1);

    // Just above the floor a lone peak is a candidate again.
    auto aboveFloor = flatSpectrum();
    aboveFloor[85] = -79.99f;
    detector.detect (aboveFloor);
    EXPECT_EQ (detector.tracks.size(), 1u);
}

TEST (PeakDetector, ToleranceIsOneHzThenAQuarterPercentThenEightHz)
{
    const auto detector = makeDetector (defaultStrength, medium);

    struct Case { double hz; double toleranceHz; };
    const Case cases[] = {
        { 100.0, 1.0 }, { 399.0, 1.0 }, { 400.0, 1.0 }, { 401.0, 1.0025 }, { 1000.0, 2.5 },
        { 3199.0, 7.9975 }, { 3200.0, 8.0 }, { 3300.0, 8.0 }, { 11000.0, 8.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (detector.toleranceHz (c.hz), c.toleranceHz, 1e-9) << c.hz << " Hz";
}

TEST (PeakDetector, TrackContinuesOnlyWithinTheTolerance)
{
    struct Case { double hz; double toleranceHz; };
    for (const auto c : { Case { 200.0, 1.0 }, Case { 1000.0, 2.5 }, Case { 2000.0, 5.0 }, Case { 6000.0, 8.0 } })
    {
        for (const double fraction : { 0.9, 1.1, -0.9, -1.1 })
        {
            auto detector = makeDetector (defaultStrength, medium);
            auto first = flatSpectrum();
            placePeak (first, c.hz, 0.0);
            detector.detect (first);

            auto moved = flatSpectrum();
            placePeak (moved, c.hz + fraction * c.toleranceHz, 0.0);
            detector.detect (moved);

            ASSERT_EQ (detector.tracks.size(), 1u);
            EXPECT_NEAR (detector.tracks[0].frequencyHz, c.hz + fraction * c.toleranceHz, 1e-3);
            EXPECT_EQ (detector.tracks[0].frames, std::abs (fraction) < 1.0 ? 2 : 1)
                << c.hz << " Hz moved by " << fraction << " x its tolerance";
        }
    }
}

TEST (PeakDetector, KeepsTheEightLoudestCandidatesAndReportsLoudestFirst)
{
    // Ten peaks 1.35 apart in frequency, so none lies in another's third octave or its
    // harmonic regions; levels in mixed order.
    const double levelsDb[] = { -1.0, -4.5, 0.0, -3.0, -2.0, -0.5, -4.0, -1.5, -2.5, -3.5 };
    std::vector<double> hz;
    auto spectrum = flatSpectrum();
    for (int i = 0; i < 10; ++i)
    {
        hz.push_back (std::round (300.0 * std::pow (1.35, i) / binHz) * binHz);
        placePeak (spectrum, hz.back(), levelsDb[i]);
    }

    auto detector = makeDetector (defaultStrength, high);
    detector.detect (spectrum);
    const auto result = detector.detect (spectrum);

    for (size_t i = 0; i < hz.size(); ++i)
        EXPECT_EQ (hasTrackNear (detector, hz[i]), levelsDb[i] > -4.0) << hz[i] << " Hz at " << levelsDb[i] << " dB";

    ASSERT_EQ (result.size(), 8u);
    for (size_t i = 0; i < result.size(); ++i)
        EXPECT_NEAR (result[i].levelDb, -0.5 * static_cast<double> (i), 1e-4) << "position " << i;
}
