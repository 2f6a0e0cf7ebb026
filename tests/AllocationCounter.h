#pragma once

#include <cstddef>

/**
    Counts heap allocations made by the calling thread while a scope is open. The test
    binary replaces the global operator new (and, outside sanitizer builds, malloc) so
    that any allocation on the audio path is seen.
*/
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    size_t count() const noexcept;

private:
    size_t startCount;
};
