/*
 * Implements the engine's two halves. On the audio thread, process applies queued notch commands,
 * filters the audio and feeds the analysis rings. On the analysis thread, analyseStep turns the
 * ring contents into spectra, detections, slot changes and events under engineMutex. Samples
 * travel from audio to analysis through monoFifo, leftFifo and rightFifo; only NotchCommands
 * travel back, through commandQueue, after being coalesced per slot in pendingCommands. Settings
 * and meters cross as single atomics, and the message-thread getters copy analysis state under the
 * mutex. prepare must run first, because until then process leaves the audio untouched.
 */
#include "FeedbackEngine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

namespace
{
// offset of the confirmation count per sensitivity: "Low", "Medium", "High".
constexpr int32_t requiredFramesOffset[3] = { 3, 0, -1 };
// The detector's thresholds fall this many dB per unit of strength.
constexpr double thresholdDbPerStrength = 3.0;
// A channel counts for an intervention when its ring is within this of the louder one.
constexpr double channelWithinDb = 6.0;

// Whole milliseconds since the system clock's epoch, used to stamp event log entries.
double wallClockMs()
{
    using namespace std::chrono;
    return static_cast<double> (duration_cast<milliseconds> (system_clock::now().time_since_epoch()).count());
}

// Clamps a finite value into lo..hi and turns NaN or infinity into the fallback. std::clamp alone
// would pass NaN through, because every comparison with NaN is false.
double clampOr (double value, double lo, double hi, double fallback) noexcept
{
    return std::isfinite (value) ? std::clamp (value, lo, hi) : fallback;
}

// The 1e-9 offset keeps silence finite: a zero peak reads -180 dB instead of -infinity.
float levelDb (float peak) noexcept
{
    return static_cast<float> (20.0 * std::log10 (static_cast<double> (peak) + 1e-9));
}
} // namespace

// The work buffer is sized once to one FFT frame, so each ring pop during analysis moves at most
// 4096 samples.
FeedbackEngine::FeedbackEngine()
    : workBuffer (static_cast<size_t> (fftSize), 0.0f)
{
}

void FeedbackEngine::prepare (double newSampleRate, int newMaxBlockSize, int numInputChannels)
{
    sampleRate = newSampleRate;
    // A host reporting a block size of zero or less still gets one-sample buffers, and process
    // then cuts blocks into pieces of this size.
    maxBlockSize = std::max (1, newMaxBlockSize);

    for (auto& dry : dryBuffers)
        dry.assign (static_cast<size_t> (maxBlockSize), 0.0f);
    monoBuffer.assign (static_cast<size_t> (maxBlockSize), 0.0f);

    notchBank.prepare (sampleRate);
    highPass.prepare (sampleRate);
    expander.prepare (sampleRate);
    limiter.prepare (sampleRate, limiterCeilingDb);

    // A 10 ms ramp at 48 kHz lasts 480 samples, so each sample moves the mix by 1/480 ≈ 0.00208.
    rampPerSample = 1.0 / (rampSeconds * sampleRate);
    // After a prepare the output starts in the switches' end state, without a ramp.
    bypassMix = bypass.load() ? 1.0 : 0.0;
    muteGain = mute.load() ? 0.0 : 1.0;

    // Clearing the rings drops samples recorded at the previous rate before the analysis can see
    // them.
    monoFifo.clear();
    leftFifo.clear();
    rightFifo.clear();
    commandQueue.clear();

    numChannels.exchange (std::clamp (numInputChannels, 1, 2));
    for (int c = 0; c < 2; ++c)
    {
        inputLevelDb[static_cast<size_t> (c)].exchange (-120.0f);
        outputLevelDb[static_cast<size_t> (c)].exchange (-120.0f);
    }

    // The lock guards analysis state that the message-thread getters may read at any time.
    const std::scoped_lock lock (engineMutex);
    for (size_t c = 0; c < 2; ++c)
    {
        // The histories restart as zeros, so the Goertzel test hears silence until 4096 new
        // samples per channel have arrived.
        channelHistory[c].assign (static_cast<size_t> (historyLength), 0.0f);
        channelHistoryPos[c] = 0;
    }
    stft.prepare (sampleRate, fftSize, hopSize);
    detector.prepare (sampleRate, fftSize);
    slotManager.sampleRate = sampleRate;

    // The notches survive a device restart: the bank ramps them in again from 0 dB.
    for (const auto& command : slotManager.allSlotCommands())
        notchBank.applyCommand (command);
}

void FeedbackEngine::setSettings (const EngineSettings& settings) noexcept
{
    // A non-finite strength or noise value falls back to its default (0.6, or 0 dB with the
    // expander off); an out-of-range value is clamped.
    strength.exchange (clampOr (settings.strength, 0.0, 1.0, 0.6));
    sensitivity.exchange (std::clamp (settings.sensitivity, 0, 2));
    noiseDb.exchange (clampOr (settings.noiseDb, -15.0, 0.0, 0.0));
    ringout.exchange (settings.ringout);
    lockFixed.exchange (settings.lockFixed);
    bypass.exchange (settings.bypass);
    mute.exchange (settings.mute);
}

void FeedbackEngine::requestReset (bool includeFixed) noexcept
{
    if (includeFixed)
    {
        // Clearing everything overrides any pending request, including dynamicOnly.
        resetRequest.exchange (all);
        return;
    }

    // "Borrar" never weakens a pending request to clear everything.
    int32_t expected = none;
    resetRequest.compare_exchange_strong (expected, dynamicOnly);
}

void FeedbackEngine::process (float* const* channels, int numChannelsIn, int numSamples) noexcept
{
    // Before the first prepare there are no buffers to work in: leave the audio alone.
    if (channels == nullptr || numChannelsIn < 1 || dryBuffers[0].empty())
        return;

    // Bounded by the ring's capacity, so a busy producer cannot hold the block up.
    NotchCommand command;
    // All queued commands are applied before any sample of this block is filtered. After
    // capacity() pops the loop stops, and the rest wait for the next block.
    for (size_t k = 0; k < commandQueue.capacity() && commandQueue.pop (command); ++k)
        notchBank.applyCommand (command);

    expander.rangeDb = std::min (noiseDb.load(), 0.0);

    // Only the first two channels are processed; any further channels pass through unchanged.
    const int n = std::clamp (numChannelsIn, 1, 2);

    // Long host blocks are cut into maxBlockSize pieces, the size the dry and mono buffers hold.
    // For example, 1200 samples with maxBlockSize 512 become 512, 512 and 176.
    for (int offset = 0; offset < numSamples; offset += maxBlockSize)
    {
        // With one channel the second pointer is null, and processSubBlock never reads it.
        float* subBlock[2] = { channels[0] + offset, n > 1 ? channels[1] + offset : nullptr };
        processSubBlock (subBlock, n, std::min (numSamples - offset, maxBlockSize));
    }
}

void FeedbackEngine::processSubBlock (float* const* channels, int n, int numSamples) noexcept
{
    float inputPeak[2] = { 0.0f, 0.0f };
    float outputPeak[2] = { 0.0f, 0.0f };

    for (int c = 0; c < n; ++c)
    {
        auto* samples = channels[c];
        auto* dry = dryBuffers[static_cast<size_t> (c)].data();

        for (int i = 0; i < numSamples; ++i)
        {
            // A faulty device's NaN or infinity must reach neither the loudspeakers (even
            // fully bypassed) nor the meters and the analysis.
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;

            // This cleaned dry copy is what the bypass crossfade mixes back in later.
            dry[i] = samples[i];
            inputPeak[c] = std::max (inputPeak[c], std::abs (samples[i]));
        }
    }

    // The high-pass runs before the analysis feed, so the analysis sees the same filtered signal
    // that the notch bank processes.
    highPass.process (channels, n, numSamples);

    // Mono input feeds only the mono ring and leaves the channel rings empty; the channel test
    // runs only for stereo.
    if (n == 1)
    {
        std::copy (channels[0], channels[0] + numSamples, monoBuffer.begin());
        monoFifo.push (monoBuffer.data(), static_cast<size_t> (numSamples));
    }
    else
    {
        // Stereo is averaged, so a ring present in only one channel reaches the analysis about 6
        // dB lower.
        for (int i = 0; i < numSamples; ++i)
            monoBuffer[static_cast<size_t> (i)] = (channels[0][i] + channels[1][i]) * 0.5f;

        monoFifo.push (monoBuffer.data(), static_cast<size_t> (numSamples));
        // These high-passed, pre-notch samples feed the per-channel histories used by the Goertzel
        // channel test.
        leftFifo.push (channels[0], static_cast<size_t> (numSamples));
        rightFifo.push (channels[1], static_cast<size_t> (numSamples));
    }

    // The limiter runs last, so its -1 dB ceiling applies to what the notches and expander
    // produce.
    notchBank.process (channels, n, numSamples);
    expander.process (channels, n, numSamples);
    limiter.process (channels, n, numSamples);

    const double bypassTarget = bypass.load() ? 1.0 : 0.0;
    const double muteTarget = mute.load() ? 0.0 : 1.0;

    // Both gains move toward their targets by at most rampPerSample per sample. A full bypass
    // crossfade therefore takes 480 samples at 48 kHz, and a toggle during a ramp reverses from
    // the current mix.
    for (int i = 0; i < numSamples; ++i)
    {
        bypassMix += std::clamp (bypassTarget - bypassMix, -rampPerSample, rampPerSample);
        muteGain += std::clamp (muteTarget - muteGain, -rampPerSample, rampPerSample);

        for (int c = 0; c < n; ++c)
        {
            double y = channels[c][i];
            const double d = dryBuffers[static_cast<size_t> (c)][static_cast<size_t> (i)];

            // At bypassMix 1 the output is the dry copy alone; at 0 the branch skips the mixing
            // arithmetic.
            if (bypassMix > 0.0)
                y = d * bypassMix + (1.0 - bypassMix) * y;
            if (muteGain < 1.0)
                y *= muteGain;

            channels[c][i] = static_cast<float> (y);
            outputPeak[c] = std::max (outputPeak[c], std::abs (channels[c][i]));
        }
    }

    // Meters and expander gain are published once per sub-block, so readers see the last sub-block
    // of each host block.
    for (int c = 0; c < n; ++c)
    {
        inputLevelDb[static_cast<size_t> (c)].exchange (levelDb (inputPeak[c]));
        outputLevelDb[static_cast<size_t> (c)].exchange (levelDb (outputPeak[c]));
    }
    expanderGainDb.exchange (static_cast<float> (expander.gainDb));
}

bool FeedbackEngine::analyseStep()
{
    const std::scoped_lock lock (engineMutex);

    // Clearing the flags first means only commands produced by this step are queued at its end.
    pendingFlags.fill (false);

    const double currentStrength = strength.load();
    const int32_t currentSensitivity = std::clamp (sensitivity.load(), 0, 2);
    const bool isBypassed = bypass.load();
    const bool isMuted = mute.load();

    // Thresholds are rebuilt from the untouched master config on every step, so strength changes
    // never accumulate. At strength 0.6, prominence becomes 18 - 1.8 = 16.2 dB, and the harmonic
    // margin does the same.
    auto working = detectorConfig;
    working.prominenceDb -= thresholdDbPerStrength * currentStrength;
    working.harmonicMarginDb -= thresholdDbPerStrength * currentStrength;
    // Sensitivity shifts the confirmation count: with the default 3 frames, Low needs 6, Medium 3
    // and High 2. max keeps the count at least 1.
    working.requiredFrames = std::max (1, requiredFramesOffset[currentSensitivity] + detectorConfig.requiredFrames);
    detector.config = working;

    slotManager.strength = std::clamp (currentStrength, 0.0, 1.0);
    slotManager.ringout = ringout.load();
    slotManager.lockFixed = lockFixed.load();

    // Taken with an exchange before the work, so a request made meanwhile is not lost.
    if (const auto request = resetRequest.exchange (none); request != none)
    {
        // The slots are copied before clearing so recordSlotEvents can diff old against new and
        // log what was cleared.
        const auto before = slotManager.slots;
        addPendingCommands (slotManager.clearSlots (request == all));
        recordSlotEvents (before, true);
    }

    // While bypassed or muted, the rings are emptied without analysis and tracks are dropped once
    // on entering the pause. Only commands from a reset handled in this step are queued.
    if (isBypassed || isMuted)
    {
        while (monoFifo.pop (workBuffer.data(), workBuffer.size()) > 0)
        {
        }
        drainChannelFifos();

        if (! paused)
        {
            detector.tracks.clear();
            paused = true;
        }

        queuePendingCommands();
        return false;
    }

    // On resuming, the STFT is reset and the tracks are cleared, so confirmations are built only
    // from spectra made after the pause.
    if (paused)
    {
        stft.reset();
        detector.tracks.clear();
        paused = false;
    }

    // The channel rings are drained before the mono ring, so the histories are current when
    // handleSpectrum runs the channel test.
    drainChannelFifos();

    bool madeSpectrum = false;
    // Pops continue until the mono ring is empty. Each hop completed inside the popped samples
    // triggers one handleSpectrum call, so a single step can handle several spectra.
    for (;;)
    {
        const auto count = monoFifo.pop (workBuffer.data(), workBuffer.size());
        if (count == 0)
            break;

        for (size_t k = 0; k < count; ++k)
        {
            if (stft.push (workBuffer[k]))
            {
                madeSpectrum = true;
                handleSpectrum();
            }
        }
    }

    // Commands are queued once, after all spectra, so a slot that changed several times during the
    // step sends only its latest state.
    queuePendingCommands();
    return madeSpectrum;
}

void FeedbackEngine::handleSpectrum()
{
    latestSpectrumDb = stft.magnitudesDb;
    // At 48 kHz with 4096 points, each bin is 11.72 Hz wide.
    latestSpectrumBinHz = stft.sampleRate / stft.fftSize;
    ++frameSerial;

    const auto peaks = detector.detect (latestSpectrumDb);

    const auto before = slotManager.slots;
    // The slot manager's clock advances by one hop per spectrum: 1024 / 48000 ≈ 21.3 ms.
    addPendingCommands (slotManager.update (peaks, hopSize / sampleRate));

    const bool intervention = recordSlotEvents (before, false);

    // An intervention counts only when the diff shows a notch created, deepened or recycled and
    // the detector reported at least one peak.
    if (intervention && ! peaks.empty())
    {
        ++interventionCount;
        if (numChannels.load() < 2)
            ++channelInterventionCounts[0];
        else
            countInterventionChannels (peaks);
    }
}

void FeedbackEngine::countInterventionChannels (const std::vector<DetectedPeak>& peaks)
{
    bool flagged[2] = { false, false };

    for (const auto& peak : peaks)
    {
        // Goertzel power of the peak frequency over each channel's last 4096 samples.
        const double coeff = 2.0 * std::cos (2.0 * std::numbers::pi * peak.frequencyHz / sampleRate);
        double level[2];

        for (size_t c = 0; c < 2; ++c)
        {
            const auto& history = channelHistory[c];
            const size_t length = history.size();
            double s1 = 0.0, s2 = 0.0;

            for (size_t k = 0; k < length; ++k)
            {
                // Reading starts at the write position, which in a full ring holds the oldest
                // sample, so the samples run oldest first.
                const double s = history[(channelHistoryPos[c] + k) % length] + coeff * s1 - s2;
                s2 = s1;
                s1 = s;
            }

            // Goertzel power from the last two states. The 1e-20 floor keeps log10 finite for a
            // silent history, giving -200 dB.
            const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
            level[c] = 10.0 * std::log10 (power + 1e-20);
        }

        // Every channel within 6 dB of the louder one is flagged. Levels of -20 and -24 dB flag
        // both channels; -20 and -30 dB flag only the first. A channel counts at most once per
        // spectrum, however many peaks flag it.
        const double loud = std::max (level[0], level[1]);
        for (int c = 0; c < 2; ++c)
            if (level[c] >= loud - channelWithinDb)
                flagged[c] = true;
    }

    for (int c = 0; c < 2; ++c)
        if (flagged[c])
            ++channelInterventionCounts[static_cast<size_t> (c)];
}

void FeedbackEngine::drainChannelFifos()
{
    SampleFifo* fifos[2] = { &leftFifo, &rightFifo };

    for (size_t c = 0; c < 2; ++c)
    {
        auto& history = channelHistory[c];

        for (;;)
        {
            const auto count = fifos[c]->pop (workBuffer.data(), workBuffer.size());
            if (count == 0)
                break;

            for (size_t k = 0; k < count; ++k)
            {
                history[channelHistoryPos[c]] = workBuffer[k];
                // The position wraps at the history length, so each history holds the most recent
                // 4096 samples of its channel.
                channelHistoryPos[c] = (channelHistoryPos[c] + 1) % history.size();
            }
        }
    }
}

// Events come from diffing the slots before and after, and all events of one diff share one
// timestamp. The result is true only for created, deepened or recycled events; releases, fixing
// and clears are logged but do not count as interventions.
bool FeedbackEngine::recordSlotEvents (const NotchSlotArray& before, bool cleared)
{
    const auto events = diffSlots (before, slotManager.slots, cleared);
    if (events.empty())
        return false;

    eventLog.push (events, wallClockMs());
    return std::any_of (events.begin(), events.end(), [] (const NotchEvent& e)
                        { return e.type == created || e.type == deepened || e.type == recycled; });
}

void FeedbackEngine::addPendingCommands (const std::vector<NotchCommand>& commands)
{
    for (const auto& command : commands)
    {
        // Commands for out-of-range slots are dropped. A later command for the same slot
        // overwrites an earlier one within the step.
        if (command.slot < 0 || command.slot >= numNotchSlots)
            continue;

        pendingCommands[static_cast<size_t> (command.slot)] = command;
        pendingFlags[static_cast<size_t> (command.slot)] = true;
    }
}

void FeedbackEngine::queuePendingCommands()
{
    // Slots are queued in index order. An update lost to a full ring is not resent unless the slot
    // changes again, because the flags are cleared regardless.
    for (size_t i = 0; i < pendingCommands.size(); ++i)
        if (pendingFlags[i])
            commandQueue.push (pendingCommands[i]);  // dropped when the ring is full

    pendingFlags.fill (false);
}

EngineSnapshot FeedbackEngine::getSnapshot()
{
    // Analysis-owned fields are copied under the lock and the atomics are read afterwards, so the
    // two groups may come from slightly different moments.
    EngineSnapshot snapshot;
    {
        const std::scoped_lock lock (engineMutex);
        snapshot.slots = slotManager.slots;
        snapshot.sessionCutCount = eventLog.sessionCutCount;
        snapshot.channelInterventionCounts = channelInterventionCounts;
        snapshot.interventionCount = interventionCount;
    }

    snapshot.numChannels = numChannels.load();
    for (size_t c = 0; c < 2; ++c)
    {
        snapshot.inputLevelDb[c] = inputLevelDb[c].load();
        snapshot.outputLevelDb[c] = outputLevelDb[c].load();
    }
    snapshot.sampleRate = sampleRate;
    snapshot.expanderGainDb = expanderGainDb.load();
    return snapshot;
}

bool FeedbackEngine::getLatestSpectrum (std::vector<float>& spectrumDb, double& binWidthHz, int& serial)
{
    const std::scoped_lock lock (engineMutex);
    // A frameSerial of 0 means no spectrum has been made yet, and the outputs are left unchanged.
    if (frameSerial == 0)
        return false;

    spectrumDb = latestSpectrumDb;
    binWidthHz = latestSpectrumBinHz;
    serial = frameSerial;
    return true;
}

std::vector<NotchEvent> FeedbackEngine::getEventsSince (uint64_t serial)
{
    const std::scoped_lock lock (engineMutex);
    return eventLog.getSince (serial);
}

std::vector<FixedNotch> FeedbackEngine::getFixedNotches()
{
    const std::scoped_lock lock (engineMutex);
    return slotManager.getFixedNotches();
}

void FeedbackEngine::setFixedNotches (const std::vector<FixedNotch>& notches)
{
    const std::scoped_lock lock (engineMutex);
    // These commands go straight to the audio ring without passing through pendingCommands.
    for (const auto& command : slotManager.setFixedNotches (notches))
        commandQueue.push (command);  // dropped when the ring is full
}
