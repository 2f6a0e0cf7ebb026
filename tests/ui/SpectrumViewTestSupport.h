#pragma once

#include "engine/EngineRecords.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <vector>

// Inputs for the spectrum view's tests: spectra shaped like the engine's (2049 bins of a
// 4096-point transform), snapshots with chosen notch slots, and synthetic mouse events.
namespace spectrumtest
{
inline constexpr int numBins = 2049;

inline double binHzAt (double sampleRate) { return sampleRate / 4096.0; }

inline std::vector<float> flatSpectrum (float levelDb) { return std::vector<float> (numBins, levelDb); }

/** A room-like input: falling towards the highs, a little ripple and rings at the given
    frequencies standing out at -18 dBFS. */
inline std::vector<float> liveLikeSpectrum (double sampleRate, std::initializer_list<double> ringsHz = {})
{
    std::vector<float> bins (numBins);
    const auto binHz = binHzAt (sampleRate);
    for (size_t k = 0; k < bins.size(); ++k)
    {
        const auto f = std::max (static_cast<double> (k) * binHz, 50.0);
        bins[k] = static_cast<float> (-38.0 - 5.0 * std::log2 (f / 100.0) + 3.0 * std::sin (static_cast<double> (k) * 0.37));
    }
    for (const auto ringHz : ringsHz)
    {
        const auto k = static_cast<size_t> (std::lround (ringHz / binHz));
        bins[k] = -18.0f;
        bins[k - 1] = std::max (bins[k - 1], -30.0f);
        bins[k + 1] = std::max (bins[k + 1], -30.0f);
    }
    return bins;
}

/** Noise as the engine's analysis sees it: every bin scattered around levelDb (the power
    of a noise bin is exponentially distributed about its mean), a new draw for each seed. */
inline std::vector<float> noiseSpectrum (float levelDb, int seed)
{
    juce::Random random (seed);
    std::vector<float> bins (numBins);
    for (auto& bin : bins)
        bin = levelDb + static_cast<float> (10.0 * std::log10 (-std::log (std::max (random.nextDouble(), 1.0e-9))));
    return bins;
}

inline NotchSlot notch (double frequencyHz, double gainDb, bool fixed, double q = 20.0)
{
    NotchSlot slot;
    slot.active = true;
    slot.fixed = fixed;
    slot.frequencyHz = frequencyHz;
    slot.q = q;
    slot.gainDb = gainDb;
    return slot;
}

inline EngineSnapshot snapshotWith (double sampleRate, std::initializer_list<NotchSlot> activeSlots = {})
{
    EngineSnapshot snapshot;
    snapshot.sampleRate = sampleRate;
    size_t i = 0;
    for (const auto& slot : activeSlots)
        snapshot.slots[i++] = slot;
    return snapshot;
}

inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             juce::ModifierKeys(),
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             now,
             position,
             now,
             1,
             false };
}
} // namespace spectrumtest
