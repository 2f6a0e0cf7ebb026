#pragma once

#include "DetectorTypes.h"

#include <vector>

/**
    Finds feedback rings spectrum by spectrum: narrow local maxima between minHz and
    maxHz that stand out from their third-octave surroundings, are not far below the
    loudest candidate and have no 2nd or 3rd harmonic, confirmed in requiredFrames
    consecutive spectra at nearly the same frequency. Analysis thread, under the
    engine mutex.
*/
class PeakDetector
{
public:
    void prepare (double sampleRate, int fftSize);

    /** spectrumDb holds bins 0 to fftSize / 2. Result loudest first. */
    std::vector<DetectedPeak> detect (const std::vector<float>& spectrumDb);

    bool validateCandidate (const std::vector<float>& spectrumDb, const PeakCandidate& candidate, double frameMaxDb) const;

    /** The frequency window inside which a candidate continues a track. */
    double toleranceHz (double frequencyHz) const noexcept;

    double sampleRate = 48000.0;
    int32_t fftSize = 4096;
    DetectorConfig config;
    std::vector<PeakTrack> tracks;  // the tracks of the previous spectrum

private:
    std::vector<PeakCandidate> candidates;  // scratch, kept to avoid reallocating
    std::vector<PeakTrack> newTracks;
};
