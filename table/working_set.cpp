#include "table/working_set.hpp"

#include "common/vantrel_error.hpp"

#include <boost/numeric/conversion/cast.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace Vantrel::Table {

namespace {
std::uint32_t checked_count(std::uint64_t n) { return boost::numeric_cast<std::uint32_t>(n); }

std::uint32_t *allocate_slab(std::uint32_t entries) {
    void *slab = std::malloc(static_cast<std::size_t>(std::max<std::uint32_t>(entries, 1)) * sizeof(std::uint32_t));
    if (!slab) throw std::bad_alloc();
    return static_cast<std::uint32_t *>(slab);
}
} // namespace

WorkingSet::WorkingSet()
    : _owns_slab(true), _slab_allocated(DEFAULT_CAPACITY), _slab(allocate_slab(DEFAULT_CAPACITY)), _slab_length(0),
      _ascending(true) {
    assert_structural_invariants();
}

WorkingSet::WorkingSet(std::uint64_t n) : _owns_slab(true), _ascending(false) {
    const std::uint32_t count = checked_count(n);
    _slab = allocate_slab(count);
    _slab_allocated = std::max<std::uint32_t>(count, 1);
    _slab_length = count;
    assert_structural_invariants();
}

WorkingSet::WorkingSet(std::uint64_t n, const std::uint32_t *rows) : WorkingSet(n) {
    if (n != 0) std::memcpy(_slab, rows, static_cast<std::size_t>(n) * sizeof(std::uint32_t));
}

WorkingSet::WorkingSet(WorkingSet &&other) noexcept
    : _owns_slab(true), _slab_allocated(std::exchange(other._slab_allocated, 0)),
      _slab(std::exchange(other._slab, nullptr)), _slab_length(std::exchange(other._slab_length, 0)),
      _ascending(std::exchange(other._ascending, true)) {}

WorkingSet &WorkingSet::operator=(WorkingSet &&other) noexcept {
    if (this != &other) {
        if (_owns_slab) std::free(_slab);
        _owns_slab = true;
        _slab_allocated = std::exchange(other._slab_allocated, 0);
        _slab = std::exchange(other._slab, nullptr);
        _slab_length = std::exchange(other._slab_length, 0);
        _ascending = std::exchange(other._ascending, true);
    }
    return *this;
}

WorkingSet::~WorkingSet() {
    if (_owns_slab) std::free(_slab);
}

void WorkingSet::push_back(std::uint32_t row) {
    if (_slab_length == _slab_allocated) reserve(std::max<std::uint32_t>(16, 2 * _slab_length));
    _slab[_slab_length++] = row;
}

void WorkingSet::reserve(std::uint64_t n) {
    const std::uint32_t entries = std::max<std::uint32_t>(checked_count(n), 1);
    void *grown = std::realloc(_slab, static_cast<std::size_t>(entries) * sizeof(std::uint32_t));
    if (!grown) throw std::bad_alloc();
    _slab = static_cast<std::uint32_t *>(grown);
    _slab_allocated = entries;
    assert_structural_invariants();
}

void WorkingSet::assert_structural_invariants() const { VANTREL_ASSERT(_slab_length <= _slab_allocated); }

const WorkingSet empty_working_set;

} // namespace Vantrel::Table
