#pragma once

#include "engine/EngineRecords.h"
#include "engine/EngineSettings.h"
#include "engine/FeedbackEngine.h"

#include <complex>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

/*
    A closed acoustic loop around FeedbackEngine, run deterministically in one thread.

    Each block, the microphone hears the source plus the engine's earlier output sent
    through a loudspeaker-to-microphone path (a delay of at least one block, then a room
    response), scaled by the loop gain; the microphone's converter clips at +/-1.0. The
    engine processes the block in place, its output goes back into the path, and the
    analysis runs as the analysis thread would (analyseStep until it returns false).

    Shared by the closed-loop tests and the loop benchmark; it knows nothing of GoogleTest.
*/
namespace closedloop
{
/** A seeded synthetic room: an exponentially decaying random response with a direct
    sound and a few strong room modes, through a loudspeaker's band. */
std::vector<float> makeSeededRoom (uint32_t seed, double sampleRate);

/** The measured seminar room (test recording rir_clap.wav), cut to its decay above
    the noise floor and put through the same loudspeaker band. Empty when the recording
    cannot be read. */
std::vector<float> loadMeasuredRoom (double sampleRate);

/** The loudspeaker-to-microphone path: delaySamples of silence, then the room response,
    scaled so that the path's largest magnitude over frequency is exactly 1 (0 dB). */
std::vector<float> makeLoopPath (const std::vector<float>& roomResponse, int delaySamples);

/**
    The open loop's frequency response, from one long transform of the path (with the
    engine's 80 Hz high-pass in series when asked: it sits in the loop whenever the
    engine is not bypassed).
*/
class LoopPathResponse
{
public:
    LoopPathResponse (const std::vector<float>& path, double sampleRate, bool includeHighPass);

    /** The loop gain in dB at which the closed loop stops being stable: the Nyquist
        curve of gain x path first passes through +1, i.e. 1 / the largest magnitude at
        the frequencies where the path's phase is a whole number of turns. */
    double maxStableGainDb() const noexcept { return maxStableGainDbValue; }

    /** Where that happens: the frequency the loop starts to howl at. */
    double howlFrequencyHz() const noexcept { return howlFrequencyHzValue; }

    /** The largest magnitude of the path in dB, whatever its phase; its negative is a
        lower bound of maxStableGainDb. */
    double peakMagnitudeDb() const noexcept { return peakMagnitudeDbValue; }

    /** The open loop's largest gain in dB (loop gain + path magnitude) within
        toleranceHz of the frequency. */
    double largestLoopGainDbNear (double frequencyHz, double loopGainDb, double toleranceHz) const;

    /** The bands where the open loop's gain is above unity at this loop gain, as
        {lowest, highest} bin frequencies in Hz, in rising order. */
    std::vector<std::pair<double, double>> bandsAboveUnity (double loopGainDb) const;

    double binHz() const noexcept { return binWidthHz; }

private:
    double sampleRate;
    double binWidthHz = 0.0;
    std::vector<double> magnitude;   // bins 0..N/2
    double maxStableGainDbValue = 0.0;
    double howlFrequencyHzValue = 0.0;
    double peakMagnitudeDbValue = 0.0;
};

/**
    Uniformly partitioned overlap-save convolution of a stream of blocks with a fixed
    response. The response's first block of taps must be silent (the loop's delay): the
    output for block b then depends only on the blocks before b, so it can be computed
    before block b exists.
*/
class PartitionedConvolver
{
public:
    PartitionedConvolver (const std::vector<float>& response, int blockSize);

    /** The convolution output for the coming block, from the blocks pushed so far. */
    void nextOutput (float* out);

    /** The block just produced. */
    void pushInput (const float* in);

private:
    int blockSize;
    int numPartitions;   // partition 0 is the silent delay and is never used
    int newest = 0;      // ring index of the newest input spectrum
    std::vector<std::vector<std::complex<double>>> partitionSpectra; // half spectra
    std::vector<std::vector<std::complex<double>>> inputSpectra;     // ring of half spectra
    std::vector<float> previousBlock;
    std::vector<std::complex<double>> work;
    std::vector<std::complex<double>> accumulator;
};

/** An event of the engine's log with the loop's audio time at which it appeared. */
struct TimedEvent
{
    double timeSec = 0.0;
    NotchEvent event;
};

struct ClosedLoopConfig
{
    double sampleRate = 48000.0;
    int blockSize = 256;
    int delaySamples = 256;   // converters and buffering before the room; >= blockSize
};

/** The loop itself. */
class ClosedLoop
{
public:
    explicit ClosedLoop (const std::vector<float>& roomResponse, const ClosedLoopConfig& config = {});

    /** The loop gain in dB applied to the path (whose peak magnitude is 0 dB). */
    void setLoopGainDb (double gainDb) noexcept;

    /** No acoustic path at all: the microphone hears only the source. */
    void openLoop() noexcept { loopClosed = false; }

    void setSettings (const EngineSettings& newSettings) noexcept { settings = newSettings; }

    /** Loops this signal as the source, from its start. */
    void setSource (std::vector<float> source);

    /** Runs whole blocks until at least this much more audio has gone round the loop. */
    void run (double seconds);

    double sampleRate() const noexcept { return config.sampleRate; }
    double elapsedSec() const noexcept { return static_cast<double> (output.size()) / config.sampleRate; }

    /** Everything recorded since construction, one value per loop sample. */
    const std::vector<float>& outputSignal() const noexcept { return output; }
    const std::vector<float>& microphoneSignal() const noexcept { return microphone; }
    const std::vector<TimedEvent>& events() const noexcept { return timedEvents; }
    int64_t clippedSamples() const noexcept { return clipped; }

    /** The path from the engine's output to the microphone, before the loop gain. */
    const std::vector<float>& path() const noexcept { return loopPath; }

    FeedbackEngine& engine() noexcept { return *feedbackEngine; }

    /** The engine's notch slots now. */
    NotchSlotArray slots();

private:
    void runBlock();

    ClosedLoopConfig config;
    std::vector<float> loopPath;
    PartitionedConvolver convolver;
    std::unique_ptr<FeedbackEngine> feedbackEngine;
    EngineSettings settings;
    double loopGain = 0.0;
    bool loopClosed = true;
    std::vector<float> sourceSignal;
    size_t sourcePos = 0;
    std::vector<float> feedbackBlock, block;
    std::vector<float> output, microphone;
    std::vector<TimedEvent> timedEvents;
    uint64_t lastSerial = 0;
    int64_t clipped = 0;
};

/** Notches placed (created or recycled events) from this time on. */
int countPlacements (const std::vector<TimedEvent>& events, double fromSec);

// Sources at a given RMS level in dBFS.
std::vector<float> pinkNoiseSource (double rmsDb, double seconds, double sampleRate, uint32_t seed);

/** The male voice of the test recordings (xmas.wav), scaled so that the whole
    recording has the RMS level. Empty when the recording cannot be read. */
std::vector<float> speechSource (double rmsDb, double sampleRate);

// Measurements on recorded signals.

/** RMS level in dB of consecutive windows of windowSec from startSec to endSec. */
std::vector<double> windowLevelsDb (const std::vector<float>& signal, double sampleRate,
                                    double startSec, double endSec, double windowSec);

double levelDb (const std::vector<float>& signal, double sampleRate, double startSec, double endSec);

struct SpectralPeak
{
    double frequencyHz = 0.0;
    double powerFraction = 0.0;   // share of all power within the band around the peak
};

/** The strongest component of a stretch of signal (averaged Hann-windowed transforms of
    8192 samples) and the share of all power within bandHz of it. */
SpectralPeak dominantPeak (const std::vector<float>& signal, double sampleRate,
                           double startSec, double endSec, double bandHz);
} // namespace closedloop
