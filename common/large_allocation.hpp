// Memory for large scratch arrays (sort buffers and the like).
#pragma once

#include <cstddef>

namespace Vantrel {

// At least `bytes` bytes, released with std::free. Blocks of 32 MiB and more are aligned to
// 2 MiB and marked for transparent huge pages, which makes their first touch (the kernel's page
// faults and clearing) and their random access (TLB reach) much cheaper; smaller ones come
// straight from malloc. Raises std::bad_alloc when the memory cannot be had.
void *allocate_large(std::size_t bytes);

} // namespace Vantrel
