#pragma once

#include "EngineRecords.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

/**
    Single-producer, single-consumer ring over a power-of-two capacity.

    The positions count elements ever written and read and only grow, so the ring never
    needs a "full" flag. The producer writes the elements before it publishes writePos
    (release) and the consumer copies them out before it publishes readPos (release);
    each side reads the other's position with acquire. Neither side allocates or locks.
*/
template <typename Element>
class SpscRing
{
public:
    SpscRing (size_t capacityPowerOfTwo, const Element& initialValue)
        : buffer (capacityPowerOfTwo, initialValue),
          mask (static_cast<uint64_t> (capacityPowerOfTwo) - 1)
    {
        assert (capacityPowerOfTwo > 0 && (capacityPowerOfTwo & (capacityPowerOfTwo - 1)) == 0);
    }

    size_t capacity() const noexcept { return buffer.size(); }

    /** Producer: writes as many of the given elements as there is room for, first ones
        first; the rest are dropped. Returns the number written. */
    size_t push (const Element* source, size_t count) noexcept
    {
        const auto write = writePos.load (std::memory_order_relaxed);
        const auto read = readPos.load (std::memory_order_acquire);
        const auto freeSlots = static_cast<uint64_t> (buffer.size()) - (write - read);
        const auto n = std::min (static_cast<uint64_t> (count), freeSlots);

        for (uint64_t k = 0; k < n; ++k)
            buffer[static_cast<size_t> ((write + k) & mask)] = source[k];

        writePos.store (write + n, std::memory_order_release);
        return static_cast<size_t> (n);
    }

    /** Producer: one element; false when the ring is full (the element is dropped). */
    bool push (const Element& element) noexcept { return push (&element, 1) == 1; }

    /** Consumer: reads up to maxCount elements, oldest first. Returns the number read. */
    size_t pop (Element* destination, size_t maxCount) noexcept
    {
        const auto read = readPos.load (std::memory_order_relaxed);
        const auto write = writePos.load (std::memory_order_acquire);
        const auto n = std::min (static_cast<uint64_t> (maxCount), write - read);

        for (uint64_t k = 0; k < n; ++k)
            destination[k] = buffer[static_cast<size_t> ((read + k) & mask)];

        readPos.store (read + n, std::memory_order_release);
        return static_cast<size_t> (n);
    }

    /** Consumer: one element; false when the ring is empty. */
    bool pop (Element& element) noexcept { return pop (&element, 1) == 1; }

    /** Either side: elements waiting to be read. */
    size_t available() const noexcept
    {
        return static_cast<size_t> (writePos.load (std::memory_order_acquire)
                                    - readPos.load (std::memory_order_acquire));
    }

    /** Discards everything. Only while neither the producer nor the consumer runs. */
    void clear() noexcept
    {
        readPos.store (0, std::memory_order_release);
        writePos.store (0, std::memory_order_release);
    }

private:
    std::vector<Element> buffer;
    uint64_t mask;
    std::atomic<uint64_t> writePos { 0 };
    std::atomic<uint64_t> readPos { 0 };
};

/** Samples from the audio thread to the analysis thread (about 1.4 s at 48 kHz). */
class SampleFifo : public SpscRing<float>
{
public:
    static constexpr size_t capacityInSamples = 65536;
    SampleFifo() : SpscRing (capacityInSamples, 0.0f) {}
};

/** Notch commands from the analysis side to the audio thread. */
class NotchCommandQueue : public SpscRing<NotchCommand>
{
public:
    static constexpr size_t capacityInCommands = 1024;
    NotchCommandQueue() : SpscRing (capacityInCommands, NotchCommand {}) {}
};
