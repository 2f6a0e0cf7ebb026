/*
 * Implements the radix-2 transform and the sliding analyser that feeds it. push stores each sample
 * in a circular ring. Every hopSize samples, once the ring holds fftSize samples, it unrolls the
 * ring oldest first, applies the Hann window and transforms in place. It then converts bins 0 to
 * fftSize / 2 to dB with the 2 / window-sum scaling. prepare sizes every buffer and must run
 * before push; reset only rewinds the ring.
 */
#include "StftAnalyser.h"

#include <algorithm>
#include <cmath>
#include <numbers>

void fftInPlace (std::vector<std::complex<double>>& x) noexcept
{
    const size_t n = x.size();
    if (n < 2)
        return;

    // Bit-reversal permutation, the reversed index kept incrementally.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        // Adds one to j in bit-reversed order by clearing set bits from the top down and then
        // setting the first clear one; for n = 8, j runs 4, 2, 6, 1 for i = 1 to 4.
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;

        // Swapping only when i < j exchanges each pair once and leaves palindromic indices in
        // place.
        if (i < j)
            std::swap (x[i], x[j]);
    }

    // Butterfly stages of doubling length; step is the len-th root of unity e^(-2πi/len), and w
    // walks through its powers within each block.
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const double angle = -2.0 * std::numbers::pi / static_cast<double> (len);
        const std::complex<double> step (std::cos (angle), std::sin (angle));
        const size_t half = len / 2;

        for (size_t start = 0; start < n; start += len)
        {
            std::complex<double> w (1.0, 0.0);
            for (size_t k = 0; k < half; ++k)
            {
                const auto t = w * x[start + k + half];
                x[start + k + half] = x[start + k] - t;
                x[start + k] = x[start + k] + t;
                w *= step;
            }
        }
    }
}

void StftAnalyser::prepare (double newSampleRate, int newFftSize, int newHopSize)
{
    sampleRate = newSampleRate;
    fftSize = newFftSize;
    hopSize = newHopSize;

    ring.assign (static_cast<size_t> (fftSize), 0.0f);
    window.resize (static_cast<size_t> (fftSize));

    double windowSum = 0.0;
    for (int i = 0; i < fftSize; ++i)
    {
        // Periodic Hann: denominator N, so the overlapping windows sum flat.
        window[static_cast<size_t> (i)] = static_cast<float> (0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * i / fftSize));
        windowSum += window[static_cast<size_t> (i)];
    }
    // A bin-centred sine of amplitude A puts A * windowSum / 2 in its bin, so this factor makes it
    // read A; for fftSize 4096 the periodic Hann sums to exactly 2048.
    normalisation = 2.0 / windowSum;

    magnitudesDb.resize (static_cast<size_t> (fftSize / 2 + 1), -240.0f);
    fftBuffer.assign (static_cast<size_t> (fftSize), {});
    writeIndex = 0;
    hopCounter = 0;
    filledCount = 0;
}

bool StftAnalyser::push (float sample) noexcept
{
    ring[static_cast<size_t> (writeIndex)] = sample;
    writeIndex = (writeIndex + 1) % fftSize;
    filledCount = std::min (filledCount + 1, fftSize);

    // The hop counter runs even while the ring is still filling: with 4096 and 1024 the first
    // spectrum comes at sample 4096 and the next at 5120.
    if (++hopCounter < hopSize)
        return false;

    hopCounter = 0;
    if (filledCount < fftSize)
        return false;

    // writeIndex points at the oldest sample, so (writeIndex + i) % fftSize meets the window in
    // time order.
    for (int i = 0; i < fftSize; ++i)
    {
        const auto x = static_cast<double> (ring[static_cast<size_t> ((writeIndex + i) % fftSize)])
                     * static_cast<double> (window[static_cast<size_t> (i)]);
        fftBuffer[static_cast<size_t> (i)] = { x, 0.0 };
    }

    fftInPlace (fftBuffer);

    for (int k = 0; k <= fftSize / 2; ++k)
    {
        const auto& bin = fftBuffer[static_cast<size_t> (k)];
        // 1e-12 floors silence at -240 dB instead of -infinity.
        magnitudesDb[static_cast<size_t> (k)] =
            static_cast<float> (20.0 * std::log10 (std::hypot (bin.real(), bin.imag()) * normalisation + 1e-12));
    }

    return true;
}

void StftAnalyser::reset() noexcept
{
    // Window and magnitudesDb are kept; with filledCount at zero no spectrum comes until fftSize
    // new samples have arrived.
    std::fill (ring.begin(), ring.end(), 0.0f);
    writeIndex = 0;
    hopCounter = 0;
    filledCount = 0;
}
