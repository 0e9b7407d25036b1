// Buckets of row indices and the pool that feeds them, for sorting rows by dropping them into
// one bucket per key value (the pigeonhole arrangement and projection, the data-flow summing
// step).
//
// A Bucket is a growable list of 32-bit row indices kept in chunks that double in size (8, 16,
// ... 65,536 slots); the last two slots of a chunk link it to the bucket's previous chunk. A
// BucketPool, one per worker, carves the chunks out of row slabs that double in size, so a
// worker fills hundreds of buckets with O(log rows) heap allocations. A bucket is drained once,
// in fill order: the rows come out in the order they were pushed, whatever the chunk sizes, so
// that grouping by buckets is stable.
#pragma once

#include "table/working_set.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Vantrel::Generic {

// A fixed-size array of default-constructed elements, copyable as a whole.
template <class T, std::size_t N>
struct ConstructibleArray {
    T items[N]{};
    static constexpr std::size_t size() { return N; }
    T &operator[](std::size_t i) { return items[i]; }
    const T &operator[](std::size_t i) const { return items[i]; }
};

} // namespace Vantrel::Generic

namespace Vantrel::Table {

// Row indices a bucket with that many chunks holds: the sum over k < chunk_count of
// 2^min(k + 3, 16) - 2 (0, 6, 20, 50, ..., 65,502 at 13 chunks, then 65,534 a chunk).
constexpr std::uint32_t bucket_capacity(std::uint32_t chunk_count) {
    if (chunk_count <= 13) return (std::uint32_t(1) << (chunk_count + 3)) - 8 - 2 * chunk_count;
    return 65502u + (chunk_count - 13) * 65534u;
}

// Slots of chunk k (counted from 0, oldest first).
constexpr std::uint32_t bucket_chunk_slots(std::uint32_t k) { return std::uint32_t(1) << (k + 3 < 16 ? k + 3 : 16); }

class BucketPool {
public:
    BucketPool() { _slabs.reserve(64); }
    BucketPool(BucketPool &&other) noexcept;
    BucketPool &operator=(BucketPool &&other) noexcept;
    BucketPool(const BucketPool &) = delete;
    BucketPool &operator=(const BucketPool &) = delete;

    // need slots from the current slab, after adding slabs of 256 << (slabs so far) slots until
    // one is large enough (the rest of a slab that is too small is abandoned).
    std::uint32_t *carve(std::uint32_t need) {
        if (_remaining < need) [[unlikely]]
            _add_slabs(need);
        std::uint32_t *chunk = _cursor;
        _cursor += need;
        _remaining -= need;
        return chunk;
    }

    std::size_t slab_count() const { return _slabs.size(); }
    const std::vector<WorkingSet> &slabs() const { return _slabs; }
    std::uint32_t remaining() const { return _remaining; }

private:
    void _add_slabs(std::uint32_t need);

    std::uint32_t *_cursor = nullptr;
    std::uint32_t _remaining = 0;
    std::vector<WorkingSet> _slabs;
};

// Trivially destructible: its chunks belong to a pool. All-zero (no chunk) when empty.
struct Bucket {
    std::uint32_t *cursor = nullptr;
    std::uint32_t *chunk_end = nullptr;
    std::uint32_t chunk_count = 0;

    void push(std::uint32_t row, BucketPool &pool) {
        if (cursor != chunk_end) [[likely]] {
            *cursor++ = row;
            return;
        }
        _add_chunk(pool);
        *cursor++ = row;
    }

    // Rows held: the capacity of the chunks less the free slots of the newest one.
    std::uint32_t row_count() const {
        return bucket_capacity(chunk_count) - static_cast<std::uint32_t>(chunk_end - cursor);
    }

    // Copies the rows in the order they were pushed to out and advances it past them; nothing
    // for a bucket without chunks.
    void copy_rows(std::uint32_t *&out) const;
    // Copies the rows to base + position on in push order, marks the bucket drained (chunk_end
    // null) and returns their number; 0, changing nothing, for a bucket without chunks.
    std::uint32_t drain_into(std::uint32_t *base, std::uint32_t position);

private:
    void _add_chunk(BucketPool &pool);
};

} // namespace Vantrel::Table
