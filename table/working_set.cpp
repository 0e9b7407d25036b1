#include "table/working_set.hpp"

#include "common/large_allocation.hpp"

#include "common/env.hpp"
#include "common/parallelism.hpp"
#include "common/timer.hpp"
#include "common/vantrel_error.hpp"

#include <boost/numeric/conversion/cast.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <utility>

namespace Vantrel::Table {

namespace {
std::uint32_t checked_count(std::uint64_t n) { return boost::numeric_cast<std::uint32_t>(n); }

std::uint32_t *allocate_slab(std::uint32_t entries) {
    // Large slabs get huge pages; every slab is a malloc-family block (realloc, free).
    return static_cast<std::uint32_t *>(
        allocate_large(static_cast<std::size_t>(std::max<std::uint32_t>(entries, 1)) * sizeof(std::uint32_t)));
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

std::uint32_t WorkingSet::grown_capacity(std::uint32_t length) {
    // Doubled in 64 bits: a 32-bit doubling would wrap past 2^31 rows to a smaller slab.
    const std::uint64_t doubled = std::max<std::uint64_t>(16, 2 * std::uint64_t(length));
    const std::uint64_t limit = std::numeric_limits<std::uint32_t>::max();
    return checked_count(std::min(doubled, std::max<std::uint64_t>(limit, std::uint64_t(length) + 1)));
}

void WorkingSet::push_back(std::uint32_t row) {
    if (_slab_length == _slab_allocated) reserve(grown_capacity(_slab_length));
    _slab[_slab_length++] = row;
}

void WorkingSet::reserve(std::uint64_t n) {
    const std::uint32_t entries = std::max<std::uint32_t>(checked_count(n), 1);
    // Checked before the slab shrinks, so a refused request leaves the set intact.
    if (_slab_length > entries)
        throw_assertion_failure("_slab_length <= _slab_allocated", __FILE__, __LINE__, __PRETTY_FUNCTION__);
    void *grown = std::realloc(_slab, static_cast<std::size_t>(entries) * sizeof(std::uint32_t));
    if (!grown) throw std::bad_alloc();
    _slab = static_cast<std::uint32_t *>(grown);
    _slab_allocated = entries;
    assert_structural_invariants();
}

void WorkingSet::assert_structural_invariants() const { VANTREL_ASSERT(_slab_length <= _slab_allocated); }

WorkingSet WorkingSet::generate(std::uint32_t initial_length, const FillFunction &fill) {
    WorkingSet set{std::uint64_t(initial_length)};
    std::uint32_t ri = 0;
    fill(set, ri);
    VANTREL_ASSERT(ri <= initial_length);
    set._slab_length = ri;
    const std::uint32_t entries = std::max<std::uint32_t>(ri, 1);
    void *shrunk = std::realloc(set._slab, static_cast<std::size_t>(entries) * sizeof(std::uint32_t));
    if (!shrunk) throw std::bad_alloc();
    set._slab = static_cast<std::uint32_t *>(shrunk);
    set._slab_allocated = entries;
    set.assert_structural_invariants();
    return set;
}

WorkingSet WorkingSet::identity(std::uint32_t n, const Env &env) {
    WorkingSet set{std::uint64_t(n)};
    set._ascending = true;
    std::uint32_t *slab = set._slab;
    parallel_for_rows(n, env, [slab](std::uint64_t, std::uint32_t first, std::uint32_t count) {
        for (std::uint32_t j = 0; j < count; ++j) slab[first + j] = first + j;
    });
    return set;
}

boost::dynamic_bitset<std::uint64_t> WorkingSet::to_bitset(const Env &env, std::uint32_t bit_count) const {
    using Bitset = boost::dynamic_bitset<std::uint64_t>;
    std::vector<std::optional<Bitset>> parts(static_cast<std::size_t>(max_thread_count(env)));
    const std::uint32_t *slab = _slab;
    parallel_for_rows(_slab_length, env, [&](std::uint64_t part, std::uint32_t first, std::uint32_t count) {
        VANTREL_ASSERT(part < parts.size());
        Bitset bits(bit_count);
        for (std::uint32_t p = first; p < first + count; ++p) {
            VANTREL_ASSERT(slab[p] < bit_count);
            bits.set(slab[p]);
        }
        parts[part] = std::move(bits);
    });
    Bitset result(bit_count);
    for (const auto &part : parts)
        if (part) result |= *part;
    return result;
}

const WorkingSet empty_working_set;

WorkingSetContainer::WorkingSetContainer(WorkingSetContainer &&other) noexcept
    : _value(std::exchange(other._value, std::monostate())) {}

WorkingSetContainer &WorkingSetContainer::operator=(WorkingSetContainer &&other) noexcept {
    if (this != &other) _value = std::exchange(other._value, std::monostate());
    return *this;
}

std::uint32_t WorkingSetContainer::row_count() const {
    switch (_value.index()) {
    case 1: return std::get<1>(_value);
    case 2: return std::get<2>(_value)->size();
    case 3: return std::get<3>(_value)->size();
    default: unreachable();
    }
}

std::uint32_t WorkingSetContainer::row(std::uint32_t position) const {
    switch (_value.index()) {
    case 1: return position;
    case 2: return (*std::get<2>(_value))[position];
    case 3: return (*std::get<3>(_value))[position];
    default: unreachable();
    }
}

bool WorkingSetContainer::empty() const { return row_count() == 0; }

bool WorkingSetContainer::holds_nonzero_count() const { return _value.index() == 1 && std::get<1>(_value) != 0; }

const WorkingSet *WorkingSetContainer::maybe_readonly_working_set() const {
    switch (_value.index()) {
    case 1: return std::get<1>(_value) != 0 ? nullptr : &empty_working_set;
    case 2: return std::get<2>(_value).get();
    case 3: return std::get<3>(_value).get();
    default: unreachable();
    }
}

const WorkingSet &WorkingSetContainer::working_set() const {
    switch (_value.index()) {
    case 2: return *std::get<2>(_value);
    case 3: return *std::get<3>(_value);
    default: unreachable();
    }
}

WorkingSetContainer WorkingSetContainer::shared_copy() const {
    switch (_value.index()) {
    case 1: return WorkingSetContainer(std::get<1>(_value));
    case 2: return WorkingSetContainer(std::shared_ptr<const WorkingSet>(std::get<2>(_value)));
    case 3: return WorkingSetContainer(std::shared_ptr<const WorkingSet>(std::get<3>(_value)));
    default: unreachable();
    }
}

void WorkingSetContainer::make_unique() {
    if (_value.index() != 2) return;
    TimerGuard timer;
    const WorkingSet &shared = *std::get<2>(_value);
    const std::uint32_t n = shared.size();
    auto copy = std::make_shared<WorkingSet>(std::uint64_t(n), shared.data());
    _value = std::move(copy);
    timer.stop("Copied working set of size " + std::to_string(n));
    timer.finish();
}

WorkingSet &WorkingSetContainer::to_working_set(const Env &env) {
    const std::uint32_t n = std::get<1>(_value);
    auto set = std::make_shared<WorkingSet>(WorkingSet::identity(n, env));
    WorkingSet &result = *set;
    _value = std::move(set);
    return result;
}

WorkingSet &WorkingSetContainer::to_mutable_working_set() {
    const std::uint32_t n = std::get<1>(_value);
    auto set = std::make_shared<WorkingSet>(std::uint64_t(n));
    WorkingSet &result = *set;
    _value = std::move(set);
    return result;
}

WorkingSet &WorkingSetContainer::to_unique_working_set(const Env &env) {
    switch (_value.index()) {
    case 1:
        make_unique();
        return to_working_set(env);
    case 2:
        make_unique();
        return *std::get<3>(_value);
    case 3: return *std::get<3>(_value);
    default: unreachable();
    }
}

void _validate_breaks(const std::vector<std::uint32_t> &data) {
    VANTREL_ASSERT(data.size() >= 1);
    VANTREL_ASSERT(data.size() <= MAX_ROWS);
}

WorkingSetBreaks::WorkingSetBreaks() : _data{0} { _validate_breaks(_data); }

WorkingSetBreaks::WorkingSetBreaks(std::vector<std::uint32_t> data) : _data(std::move(data)) {
    _validate_breaks(_data);
}

WorkingSetBreaks WorkingSetBreaks::each_row(std::uint32_t n) {
    std::vector<std::uint32_t> data;
    data.reserve(std::size_t(n) + 1);
    for (std::uint64_t i = 0; i <= n; ++i) data.push_back(static_cast<std::uint32_t>(i));
    return WorkingSetBreaks(std::move(data));
}

void WorkingSetBreaks::validate(std::uint32_t working_set_size) const {
    VANTREL_ASSERT(working_set_size != 0 || _data.size() <= 2);
    VANTREL_ASSERT(_data.front() == 0);
    VANTREL_ASSERT(_data.back() == working_set_size);
}

} // namespace Vantrel::Table
