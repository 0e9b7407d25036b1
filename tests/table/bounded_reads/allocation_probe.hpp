// Watching the allocations a piece of code makes: while a probe lives, every request to the
// global operator new on its thread is noted, and a request above the probe's cap is refused with
// std::bad_alloc instead of being served (so that code which would allocate what a corrupt input
// claims fails safely in the test instead of exhausting the machine).
//
// This test program replaces the global operator new and delete (allocation_probe.cpp); other
// test programs are not affected.
#pragma once

#include <cstddef>

namespace allocation_probe {

class LargestAllocation {
public:
    explicit LargestAllocation(std::size_t cap);
    ~LargestAllocation();
    LargestAllocation(const LargestAllocation &) = delete;
    LargestAllocation &operator=(const LargestAllocation &) = delete;

    // The largest request seen (refused ones included).
    std::size_t largest() const { return _largest; }
    void note(std::size_t size);
    std::size_t cap() const { return _cap; }

private:
    std::size_t _cap;
    std::size_t _largest = 0;
    LargestAllocation *_outer;
};

} // namespace allocation_probe
