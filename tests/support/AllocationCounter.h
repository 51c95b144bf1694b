#pragma once

#include <cstddef>

/** Counts heap allocations made by the current thread while an instance is alive. */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    size_t count() const;
};
