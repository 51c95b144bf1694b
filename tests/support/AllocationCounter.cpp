/*
 * Counts heap allocations per thread by routing global new through malloc, from a counter's
 * construction to its destruction; instances on one thread share the flag and count, so their
 * lifetimes must not overlap.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool counting = false;
thread_local size_t allocations = 0;

void* allocate (size_t size)
{
    if (counting)
        ++allocations;
    // malloc may return null for zero bytes, which would be taken here for exhausted memory.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

AllocationCounter::AllocationCounter()
{
    allocations = 0;
    counting = true;
}

AllocationCounter::~AllocationCounter() { counting = false; }

size_t AllocationCounter::count() const { return allocations; }

// Replacing the global operators lets the test see every allocation, whoever makes it.
void* operator new (size_t size) { return allocate (size); }
void* operator new[] (size_t size) { return allocate (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
// free needs no size, so it is ignored.
void operator delete (void* p, size_t) noexcept { std::free (p); }
void operator delete[] (void* p, size_t) noexcept { std::free (p); }
