#pragma once

#include <complex>
#include <cstdint>
#include <vector>

/** Forward radix-2 transform in place (no scaling); the size must be a power of two. */
void fftInPlace (std::vector<std::complex<double>>& data) noexcept;

/**
    Short-time spectrum of the analysis mix: the last fftSize samples, Hann-windowed and
    transformed every hopSize samples, as dB per bin (0 to fftSize / 2). Scaled so that a
    full-scale sine centred on a bin reads 0 dB; digital silence reads -240 dB.
*/
class StftAnalyser
{
public:
    StftAnalyser() { prepare (48000.0, 4096, 1024); }

    /** Under the engine mutex (message thread at prepare time). */
    void prepare (double sampleRate, int fftSize, int hopSize);

    /** Analysis thread: true when this sample completed a spectrum, now in magnitudesDb. */
    bool push (float sample) noexcept;

    /** Analysis thread: empties the ring; the last spectrum stays in magnitudesDb. */
    void reset() noexcept;

    double sampleRate = 48000.0;
    int32_t fftSize = 4096;
    int32_t hopSize = 1024;
    int32_t writeIndex = 0;   // next sample goes here; once full, the oldest sample
    int32_t hopCounter = 0;
    int32_t filledCount = 0;
    double normalisation = 0.0; // 2 / window sum: a bin-centred sine of amplitude 1 reads 1
    std::vector<float> ring;
    std::vector<float> window;
    std::vector<float> magnitudesDb;
    std::vector<std::complex<double>> fftBuffer;
};
