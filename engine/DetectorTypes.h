#pragma once

#include <cstdint>

/** Detection thresholds. The engine keeps the master values; each analysis step derives
    the detector's working copy from them and the current settings. */
struct DetectorConfig
{
    double minHz = 100.0;
    double maxHz = 12000.0;
    int32_t maxPeaks = 8;             // candidates kept per spectrum, loudest first
    double prominenceDb = 18.0;       // over the mean of the third-octave surroundings
    double dropFromMaxDb = 10.0;      // largest distance below the loudest candidate
    double harmonicMarginDb = 18.0;   // 2nd and 3rd harmonic regions at least this far below
    double maxToleranceHz = 8.0;      // track continuation tolerance...
    double toleranceFraction = 0.0025;
    double minToleranceHz = 1.0;
    double levelDropDb = 1.0;         // largest fall since the last spectrum that continues a track
    double peakDropDb = 10.0;         // ...or largest distance below the track's peak
    double floorDb = -80.0;           // bins at or below are never candidates
    int32_t requiredFrames = 3;       // consecutive spectra that confirm a ring
};

/** A local maximum of one spectrum, refined by parabolic interpolation. */
struct PeakCandidate
{
    double frequencyHz = 0.0;
    double levelDb = 0.0;
    int32_t bin = 0;
};

/** A confirmed feedback ring. */
struct DetectedPeak
{
    double frequencyHz = 0.0;
    double levelDb = 0.0;
};

/** A candidate followed over consecutive spectra. */
struct PeakTrack
{
    double frequencyHz = 0.0;
    double levelDb = 0.0;
    int32_t frames = 0;   // consecutive spectra, this one included
    double peakDb = 0.0;  // highest level over those spectra
};
