#include "allocation_probe.hpp"

#include <cstdlib>
#include <new>

namespace allocation_probe {

namespace {
thread_local LargestAllocation *active = nullptr;
} // namespace

LargestAllocation::LargestAllocation(std::size_t cap) : _cap(cap), _outer(active) { active = this; }

LargestAllocation::~LargestAllocation() { active = _outer; }

void LargestAllocation::note(std::size_t size) {
    if (size > _largest) _largest = size;
}

} // namespace allocation_probe

void *operator new(std::size_t size) {
    if (allocation_probe::LargestAllocation *probe = allocation_probe::active) {
        probe->note(size);
        if (size > probe->cap()) throw std::bad_alloc();
    }
    if (size == 0) size = 1;
    for (;;) {
        if (void *p = std::malloc(size)) return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
