#include "PeakDetector.h"

#include "BiquadCoefficients.h"

#include <algorithm>
#include <cmath>

void PeakDetector::prepare (double newSampleRate, int newFftSize)
{
    sampleRate = newSampleRate;
    fftSize = newFftSize;
    tracks.clear();
}

double PeakDetector::toleranceHz (double frequencyHz) const noexcept
{
    if (config.toleranceFraction <= 0.0)
        return config.maxToleranceHz;

    const auto t = frequencyHz * config.toleranceFraction;
    if (t > config.maxToleranceHz) return config.maxToleranceHz;
    if (t < config.minToleranceHz) return config.minToleranceHz;
    return t;
}

std::vector<DetectedPeak> PeakDetector::detect (const std::vector<float>& spectrumDb)
{
    const int n = static_cast<int> (spectrumDb.size());
    const double binHz = sampleRate / fftSize;
    const int first = std::max (2, static_cast<int> (std::ceil (config.minHz / binHz)));
    // Never above what the notch bank can apply at this rate (at rates below 26.7 kHz the
    // bound lies under maxHz): a ring there would get a notch that does nothing.
    const double topHz = std::min (config.maxHz, peakingEqHighestFraction * sampleRate);
    const int last = std::min (static_cast<int> (std::floor (topHz / binHz)), n - 3);

    candidates.clear();
    for (int i = first; i <= last; ++i)
    {
        const double c = spectrumDb[static_cast<size_t> (i)];
        const double l = spectrumDb[static_cast<size_t> (i - 1)];
        const double r = spectrumDb[static_cast<size_t> (i + 1)];

        // c >= r: on a flat top the lowest bin wins.
        if (! (c > l && c >= r && c > config.floorDb))
            continue;

        // Parabolic interpolation through the three dB values.
        const double den = l - 2.0 * c + r;
        const double delta = den == 0.0 ? 0.0 : 0.5 * (l - r) / den;
        const double frequencyHz = (i + delta) * binHz;
        if (! canDesignPeakingEq (sampleRate, frequencyHz))
            continue;  // the top bin's interpolation may land just past the bound

        candidates.push_back ({ frequencyHz, c - 0.25 * (l - r) * delta, i });
    }

    double frameMaxDb = -300.0;
    for (const auto& candidate : candidates)
        frameMaxDb = std::max (frameMaxDb, candidate.levelDb);

    std::sort (candidates.begin(), candidates.end(),
               [] (const PeakCandidate& a, const PeakCandidate& b) { return a.levelDb > b.levelDb; });
    if (static_cast<int> (candidates.size()) > config.maxPeaks)
        candidates.resize (static_cast<size_t> (std::max (0, config.maxPeaks)));

    newTracks.clear();
    std::vector<DetectedPeak> result;

    for (const auto& candidate : candidates)
    {
        if (! validateCandidate (spectrumDb, candidate, frameMaxDb))
            continue;

        const double tolerance = toleranceHz (candidate.frequencyHz);
        int frames = 1;
        double peakDb = candidate.levelDb;

        const auto previous = std::find_if (tracks.begin(), tracks.end(), [&] (const PeakTrack& track)
                                            { return std::abs (track.frequencyHz - candidate.frequencyHz) < tolerance; });

        if (previous != tracks.end()
            && (candidate.levelDb >= previous->levelDb - config.levelDropDb
                || candidate.levelDb >= previous->peakDb - config.peakDropDb))
        {
            frames = previous->frames + 1;
            peakDb = std::max (candidate.levelDb, previous->peakDb);
        }

        newTracks.push_back ({ candidate.frequencyHz, candidate.levelDb, frames, peakDb });

        if (frames >= config.requiredFrames)
            result.push_back ({ candidate.frequencyHz, candidate.levelDb });
    }

    std::swap (tracks, newTracks);
    return result;
}

bool PeakDetector::validateCandidate (const std::vector<float>& spectrumDb, const PeakCandidate& candidate,
                                      double frameMaxDb) const
{
    const int n = static_cast<int> (spectrumDb.size());
    const double binHz = sampleRate / fftSize;
    const double f = candidate.frequencyHz;
    const double level = candidate.levelDb;

    if (frameMaxDb - config.dropFromMaxDb > level)
        return false;

    // Prominence over the mean power of the third octave on either side, the peak's
    // own main lobe (two bins each way) left out.
    const int lo = std::max (1, static_cast<int> (std::floor (std::pow (2.0, -1.0 / 3.0) * f / binHz)));
    const int hi = std::min (static_cast<int> (std::ceil (std::pow (2.0, 1.0 / 3.0) * f / binHz)), n - 1);
    double sum = 0.0;
    int count = 0;
    for (int k = lo; k <= hi; ++k)
    {
        if (std::abs (k - candidate.bin) > 2)
        {
            sum += std::pow (10.0, spectrumDb[static_cast<size_t> (k)] / 10.0);
            ++count;
        }
    }
    if (count > 0)
    {
        const double meanDb = 10.0 * std::log10 (sum / count + 1e-30);
        if (config.prominenceDb > level - meanDb)
            return false;
    }

    // A feedback ring is nearly a pure sine: energy at the 2nd or 3rd harmonic means
    // a voice or an instrument.
    for (int h = 2; h <= 3; ++h)
    {
        if (h * f >= 0.5 * sampleRate - 2.0 * binHz)
            break;

        const int centre = static_cast<int> (std::lround (h * f / binHz));
        double highest = -300.0;
        for (int k = std::max (0, centre - 2); k <= std::min (centre + 2, n - 1); ++k)
            highest = std::max (highest, static_cast<double> (spectrumDb[static_cast<size_t> (k)]));

        if (highest > level - config.harmonicMarginDb)
            return false;
    }

    return true;
}
