/*
 * Replaces every global operator new and delete form, and outside sanitizer builds also malloc,
 * calloc and realloc, so each heap request first passes noteAllocation and then reaches the system
 * allocator. ScopedAllocationCounter turns a thread-local flag on for its lifetime and reports how
 * far the thread-local tally has moved since it was built. Memory comes from glibc's __libc_ entry
 * points, or from std::malloc and std::aligned_alloc in sanitizer builds. Every delete form hands
 * the pointer to std::free.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
 #define ZEQ_COUNT_MALLOC 1
extern "C"
{
// The replaced malloc below needs a way to the real allocator that does not call itself, and glibc
// exports these entry points for that.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
}
#else
 #define ZEQ_COUNT_MALLOC 0
#endif

namespace
{
// Thread-local so that the framework's other threads do not disturb a measurement.
thread_local bool counting = false;
// Never reset: each scope reads it when it is built and reports the difference.
thread_local size_t allocations = 0;

void noteAllocation() noexcept
{
    if (counting)
        ++allocations;
}

void* allocate (std::size_t size)
{
    noteAllocation();
   #if ZEQ_COUNT_MALLOC
    // A zero-byte request asks for one byte, so the allocator is never asked for zero bytes.
    if (auto* p = __libc_malloc (size == 0 ? 1 : size))
   #else
    if (auto* p = std::malloc (size == 0 ? 1 : size))
   #endif
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    const auto a = static_cast<std::size_t> (alignment);
    // aligned_alloc wants the size to be a multiple of the alignment, so it is rounded up: 40
    // bytes at 32-byte alignment ask for 64.
    if (auto* p = std::aligned_alloc (a, ((size + a - 1) / a) * a))
        return p;
    throw std::bad_alloc();
}
} // namespace

// The start count is read before counting switches on.
ScopedAllocationCounter::ScopedAllocationCounter() : startCount (allocations) { counting = true; }
ScopedAllocationCounter::~ScopedAllocationCounter() { counting = false; }
size_t ScopedAllocationCounter::count() const noexcept { return allocations - startCount; }

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms turn the bad_alloc from allocate into a null return.
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

#if ZEQ_COUNT_MALLOC
// Outside sanitizer builds (which own malloc themselves) plain C allocations count too.
extern "C"
{
void* malloc (std::size_t size)
{
    noteAllocation();
    // Counted, then forwarded; freeing is never counted.
    return __libc_malloc (size);
}

void* calloc (std::size_t n, std::size_t size)
{
    noteAllocation();
    return __libc_calloc (n, size);
}

void* realloc (void* p, std::size_t size)
{
    noteAllocation();
    return __libc_realloc (p, size);
}
}
#endif
