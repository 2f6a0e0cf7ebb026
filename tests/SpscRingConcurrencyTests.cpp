/*
 * These stress tests check two single-producer, single-consumer rings: SampleFifo carrying floats
 * and NotchCommandQueue carrying commands. A producer thread pushes a numbered sequence while the
 * test thread pops batches of random size, regenerating each expected item from its position.
 * Mismatches are counted rather than asserted one by one, so a failure reports totals and, for
 * samples, the first bad position. The producer is joined before the final checks, so available()
 * reads a quiescent ring.
 */
#include "engine/SpscRing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

// These run under ThreadSanitizer as well: a data race in the rings' publication order
// shows up there, a lost, repeated or reordered element shows up here.

namespace
{
// Exact as floats: every value below 2^24 is representable.
constexpr uint64_t samplesToSend = 12'000'000;
constexpr uint64_t commandsToSend = 1'000'000;

// Every field is derived from n, so the consumer can rebuild the expected command. For example, n
// = 100 gives slot 4, active true, 120 Hz, q 4 and gain -100.
NotchCommand commandNumber (uint64_t n)
{
    const auto k = static_cast<double> (n);
    return { static_cast<int32_t> (n % 24), n % 3 != 0, 20.0 + k, 1.0 + static_cast<double> (n % 97), -k };
}
} // namespace

TEST (ConcurrencyRings, SamplesArriveOnceAndInOrder)
{
    SampleFifo fifo;

    std::thread producer ([&fifo] {
        std::mt19937 rng (1);
        std::uniform_int_distribution<size_t> length (1, 3000);
        std::vector<float> block (3000);
        uint64_t next = 0;

        while (next < samplesToSend)
        {
            // The final block is clipped to the remaining count, so exactly samplesToSend values
            // are produced.
            const auto n = static_cast<size_t> (std::min<uint64_t> (length (rng), samplesToSend - next));
            for (size_t k = 0; k < n; ++k)
                block[k] = static_cast<float> (next + k);

            // A full ring takes only the first samples; offer the rest again.
            size_t sent = 0;
            while (sent < n)
            {
                // push returns how many samples it accepted, which may be fewer than offered when
                // the ring is nearly full. The offset advances by that amount.
                const auto pushed = fifo.push (block.data() + sent, n - sent);
                sent += pushed;
                if (pushed == 0)
                    std::this_thread::yield();
            }
            next += n;
        }
    });

    std::mt19937 rng (2);
    std::uniform_int_distribution<size_t> length (1, 5000);
    std::vector<float> destination (5000);
    uint64_t expected = 0;
    uint64_t mismatches = 0;
    uint64_t firstMismatch = 0;

    while (expected < samplesToSend)
    {
        // pop returns how many samples it copied, up to the requested length. destination holds
        // 5000 samples, the largest request.
        const auto n = fifo.pop (destination.data(), length (rng));
        if (n == 0)
        {
            std::this_thread::yield();
            continue;
        }
        for (size_t k = 0; k < n; ++k, ++expected)
        {
            // The post-increment test is true only on the first mismatch, so only that position is
            // recorded.
            if (destination[k] != static_cast<float> (expected) && mismatches++ == 0)
                firstMismatch = expected;
        }
    }
    producer.join();

    EXPECT_EQ (mismatches, 0u) << "first wrong sample at position " << firstMismatch;
    EXPECT_EQ (expected, samplesToSend);
    EXPECT_EQ (fifo.available(), 0u) << "nothing beyond what was sent";
}

TEST (ConcurrencyRings, CommandsArriveOnceAndInOrder)
{
    NotchCommandQueue queue;

    std::thread producer ([&queue] {
        for (uint64_t n = 0; n < commandsToSend; ++n)
        {
            // Pushed one at a time, as the analysis side does.
            while (! queue.push (commandNumber (n)))
                std::this_thread::yield();
        }
    });

    std::mt19937 rng (3);
    std::uniform_int_distribution<size_t> batch (1, 700);
    std::vector<NotchCommand> destination (700);
    uint64_t expected = 0;
    uint64_t mismatches = 0;

    while (expected < commandsToSend)
    {
        const auto n = queue.pop (destination.data(), batch (rng));
        // There is no continue here: with n equal to 0 the loop below runs zero times.
        if (n == 0)
            std::this_thread::yield();
        for (size_t k = 0; k < n; ++k, ++expected)
        {
            const auto want = commandNumber (expected);
            const auto& got = destination[k];
            // Exact comparison of doubles is intended here, because the values are copied through
            // the queue and not computed on the way.
            if (got.slot != want.slot || got.active != want.active || got.frequencyHz != want.frequencyHz
                || got.q != want.q || got.gainDb != want.gainDb)
                ++mismatches;
        }
    }
    producer.join();

    EXPECT_EQ (mismatches, 0u);
    EXPECT_EQ (expected, commandsToSend);
    EXPECT_EQ (queue.available(), 0u);
}
