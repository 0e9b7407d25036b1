#include "table/bucket.hpp"

#include <utility>

namespace Vantrel::Table {

BucketPool::BucketPool(BucketPool &&other) noexcept
    : _cursor(std::exchange(other._cursor, nullptr)), _remaining(std::exchange(other._remaining, 0)),
      _slabs(std::move(other._slabs)) {
    other._slabs.clear();
}

BucketPool &BucketPool::operator=(BucketPool &&other) noexcept {
    if (this != &other) {
        _cursor = std::exchange(other._cursor, nullptr);
        _remaining = std::exchange(other._remaining, 0);
        _slabs = std::move(other._slabs);
        other._slabs.clear();
    }
    return *this;
}

void BucketPool::_add_slabs(std::uint32_t need) {
    while (_remaining < need) {
        // 256, 512, 1024, ... slots; a worker of 2^32 - 1 rows needs about 24 slabs, far before
        // the shift could leave 32 bits.
        const std::uint32_t slots = std::uint32_t(256) << (_slabs.size() % 32);
        _slabs.emplace_back(WorkingSet(slots));
        _cursor = _slabs.back().data();
        _remaining = slots;
    }
}

namespace {
std::uint32_t *read_link(const std::uint32_t *link_slot) {
    std::uint32_t *link;
    std::memcpy(&link, link_slot, sizeof link);
    return link;
}
} // namespace

void Bucket::_add_chunk(BucketPool &pool) {
    const std::uint32_t need = bucket_chunk_slots(chunk_count);
    std::uint32_t *chunk = pool.carve(need);
    // The last two slots link to the previous chunk (through its link slot).
    std::uint32_t *link_slot = chunk + need - 2;
    std::memcpy(link_slot, &chunk_end, sizeof chunk_end);
    chunk_end = link_slot;
    cursor = chunk;
    ++chunk_count;
}

void Bucket::copy_rows(std::uint32_t *&out) const {
    if (chunk_count == 0) return;
    // The chunks are linked newest first; chunk k goes to its place in push order, after the
    // bucket_capacity(k) rows of the chunks before it.
    const std::uint32_t *link_slot = chunk_end;
    for (std::uint32_t k = chunk_count; k-- > 0;) {
        const std::uint32_t usable = bucket_chunk_slots(k) - 2;
        const std::uint32_t *chunk = link_slot - usable;
        const std::uint32_t rows = k + 1 == chunk_count ? static_cast<std::uint32_t>(cursor - chunk) : usable;
        std::memcpy(out + bucket_capacity(k), chunk, std::size_t(rows) * sizeof(std::uint32_t));
        link_slot = read_link(link_slot);
    }
    out += row_count();
}

std::uint32_t Bucket::drain_into(std::uint32_t *base, std::uint32_t position) {
    if (!cursor) return 0;
    std::uint32_t *out = base + position;
    const std::uint32_t rows = row_count();
    copy_rows(out);
    chunk_end = nullptr;
    return rows;
}

} // namespace Vantrel::Table
