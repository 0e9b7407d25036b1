#include "common/large_allocation.hpp"

#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace Vantrel {

namespace {
constexpr std::size_t HUGE_PAGE = std::size_t(2) << 20;
constexpr std::size_t LARGE = std::size_t(32) << 20;
} // namespace

void *allocate_large(std::size_t bytes) {
    if (bytes >= LARGE) {
        const std::size_t rounded = (bytes + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
        if (void *p = std::aligned_alloc(HUGE_PAGE, rounded)) {
            // Only advice: without huge pages the block works the same.
            (void)madvise(p, rounded, MADV_HUGEPAGE);
            return p;
        }
    }
    void *p = std::malloc(bytes ? bytes : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

} // namespace Vantrel
