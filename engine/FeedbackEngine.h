#pragma once

#include "DetectorTypes.h"
#include "EngineRecords.h"
#include "EngineSettings.h"
#include "FixedNotchText.h"
#include "HighPassFilter.h"
#include "NoiseExpander.h"
#include "NotchEventLog.h"
#include "NotchFilterBank.h"
#include "NotchSlotManager.h"
#include "PeakDetector.h"
#include "SafetyLimiter.h"
#include "SpscRing.h"
#include "StftAnalyser.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

/** What the next analysis step should clear. */
enum ResetRequest : int32_t
{
    none = 0,
    dynamicOnly = 1,
    all = 2
};

/**
    The processor's signal path and analysis. Two halves meet only through lock-free
    rings and atomics:
    - the audio path (audio thread, process): notch commands, 80 Hz high-pass, analysis
      feed, 24-notch bank, noise expander, safety limiter, bypass and mute ramps, meters.
      It never locks, waits or allocates.
    - the analysis side (analysis thread, analyseStep, under engineMutex): spectra, ring
      detection, notch slots, event log, and notch commands back to the audio path.
*/
class FeedbackEngine
{
public:
    static constexpr int fftSize = 4096;
    static constexpr int hopSize = 1024;
    static constexpr int historyLength = 4096;  // per-channel ring for the Goertzel test
    static constexpr double limiterCeilingDb = -1.0;
    static constexpr double rampSeconds = 0.01;  // bypass and mute crossfades

    FeedbackEngine();
    FeedbackEngine (const FeedbackEngine&) = delete;
    FeedbackEngine& operator= (const FeedbackEngine&) = delete;

    /** Message thread, audio callback and analysis thread stopped. Clears the audio and
        analysis state; the notch slots stay and are applied to the bank again. */
    void prepare (double sampleRate, int maxBlockSize, int numInputChannels);

    /** Audio thread: processes the first one or two channels in place. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    /** Audio thread, once per block before process: clamps and stores the settings. */
    void setSettings (const EngineSettings& settings) noexcept;

    /** Message thread, lock-free: "Borrar" (dynamic notches) or all notches. */
    void requestReset (bool includeFixed) noexcept;

    /** Analysis thread: drains the rings and handles every spectrum they complete.
        True when at least one spectrum was made. */
    bool analyseStep();

    // Message thread; each holds engineMutex for the length of a copy.
    EngineSnapshot getSnapshot();
    bool getLatestSpectrum (std::vector<float>& spectrumDb, double& binWidthHz, int& serial);
    std::vector<NotchEvent> getEventsSince (uint64_t serial);
    std::vector<FixedNotch> getFixedNotches();
    void setFixedNotches (const std::vector<FixedNotch>& notches);

private:
    friend struct FeedbackEngineProbe;  // tests look inside

    void processSubBlock (float* const* channels, int numChannels, int numSamples) noexcept;

    // Analysis thread, under engineMutex.
    void drainChannelFifos();
    bool recordSlotEvents (const NotchSlotArray& before, bool cleared);
    void handleSpectrum();
    void countInterventionChannels (const std::vector<DetectedPeak>& peaks);
    void addPendingCommands (const std::vector<NotchCommand>& commands);
    void queuePendingCommands();

    // Audio path (audio thread, except prepare).
    double sampleRate = 48000.0;
    int32_t maxBlockSize = 512;
    NotchFilterBank notchBank;
    HighPassFilter highPass;
    NoiseExpander expander;
    SafetyLimiter limiter;
    std::array<std::vector<float>, 2> dryBuffers;
    std::vector<float> monoBuffer;
    double bypassMix = 0.0;
    double rampPerSample = 0.0;
    double muteGain = 1.0;

    // Settings and meters, single atomics shared between the threads.
    std::atomic<double> strength { 0.6 };
    std::atomic<double> noiseDb { 0.0 };
    std::atomic<int32_t> sensitivity { 1 };
    std::atomic<int32_t> resetRequest { none };
    std::atomic<bool> ringout { false }, lockFixed { false }, bypass { false }, mute { false };
    std::atomic<float> expanderGainDb { 0.0f };
    std::array<std::atomic<float>, 2> inputLevelDb { -120.0f, -120.0f };
    std::array<std::atomic<float>, 2> outputLevelDb { -120.0f, -120.0f };
    std::atomic<int32_t> numChannels { 1 };

    // Rings between the threads.
    SampleFifo monoFifo, leftFifo, rightFifo;
    NotchCommandQueue commandQueue;

    // Analysis side, under engineMutex.
    std::mutex engineMutex;
    StftAnalyser stft;
    PeakDetector detector;
    NotchSlotManager slotManager;
    DetectorConfig detectorConfig;
    std::vector<float> workBuffer;
    bool paused = false;
    std::vector<float> latestSpectrumDb;
    double latestSpectrumBinHz = 0.0;  // of the rate it was made at: it outlives a restart
    int32_t frameSerial = 0;
    NotchEventLog eventLog;
    std::array<std::vector<float>, 2> channelHistory;
    std::array<size_t, 2> channelHistoryPos { 0, 0 };
    std::array<int32_t, 2> channelInterventionCounts { 0, 0 };
    int32_t interventionCount = 0;

    // One pending command per slot within a step: the latest state wins.
    std::array<NotchCommand, numNotchSlots> pendingCommands {};
    std::array<bool, numNotchSlots> pendingFlags {};
};
