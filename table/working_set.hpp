// Working sets: the ordered row selections that operations pass around.
#pragma once

#include <boost/dynamic_bitset.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace Vantrel {
struct Env;
}

namespace Vantrel::Table {

// The most boundaries a WorkingSetBreaks may hold (2^32 - 3).
inline constexpr std::uint32_t MAX_ROWS = 4294967293u;

// An owned, growable array (the slab) of unsigned 32-bit row numbers, kept in C-heap storage.
class WorkingSet {
public:
    static constexpr std::uint32_t DEFAULT_CAPACITY = 1024;

    // Empty, ascending, with room for 1,024 rows; std::bad_alloc when the slab cannot be had.
    WorkingSet();
    // n uninitialised rows (the caller writes them all).
    explicit WorkingSet(std::uint64_t n);
    // A copy of n row numbers.
    WorkingSet(std::uint64_t n, const std::uint32_t *rows);
    WorkingSet(WorkingSet &&other) noexcept;
    WorkingSet &operator=(WorkingSet &&other) noexcept;
    WorkingSet(const WorkingSet &) = delete;
    WorkingSet &operator=(const WorkingSet &) = delete;
    ~WorkingSet();

    std::uint32_t size() const { return _slab_length; }
    std::uint32_t capacity() const { return _slab_allocated; }
    bool owns_slab() const { return _owns_slab; }
    bool ascending() const { return _ascending; }
    void set_ascending(bool ascending) { _ascending = ascending; }

    std::uint32_t operator[](std::uint32_t position) const { return _slab[position]; }
    std::uint32_t &operator[](std::uint32_t position) { return _slab[position]; }
    const std::uint32_t *data() const { return _slab; }
    std::uint32_t *data() { return _slab; }

    // Appends one row, growing a full slab to grown_capacity(size()).
    void push_back(std::uint32_t row);
    // Sets the capacity to exactly max(n, 1) rows, keeping the contents; n above 2^32 - 1 raises
    // boost::numeric::positive_overflow, a capacity below the length the invariant's assertion
    // (both before anything changes).
    void reserve(std::uint64_t n);

    // The capacity a full slab of `length` rows grows to: twice the length, at least 16, at most
    // 2^32 - 1 (the doubling never wraps). A full slab of 2^32 - 1 rows cannot grow:
    // boost::numeric::positive_overflow.
    static std::uint32_t grown_capacity(std::uint32_t length);

    void assert_structural_invariants() const;

    // Receives the working set and a row cursor starting at 0; writes rows at positions
    // 0 .. cursor - 1 and leaves the cursor at the number written.
    using FillFunction = std::function<void(WorkingSet &, std::uint32_t &)>;
    // A set of initial_length uninitialised rows handed to fill, then cut to the rows it wrote
    // (capacity max(written, 1)). Writing more than initial_length rows fails
    // "Assertion failed: ri <= initial_length"; an empty function raises std::bad_function_call.
    static WorkingSet generate(std::uint32_t initial_length, const FillFunction &fill);
    // The rows 0 .. n - 1 in order (ascending), written in parallel for large n.
    static WorkingSet identity(std::uint32_t n, const Env &env);
    // bit_count bits with the bit of every listed row set; every row must be below bit_count.
    boost::dynamic_bitset<std::uint64_t> to_bitset(const Env &env, std::uint32_t bit_count) const;

private:
    bool _owns_slab = true;
    std::uint32_t _slab_allocated = 0;
    std::uint32_t *_slab = nullptr;
    std::uint32_t _slab_length = 0;
    bool _ascending = true;
};

// The process-wide empty working set: it stands for an empty selection wherever a null working
// set would mean all rows.
extern const WorkingSet empty_working_set;

// The row indirection of a table or input: nothing (index 0, left by every move), all rows
// 0 .. n - 1 as a bare count (1), a working set shared read-only (2), or a working set this
// holder may change (3).
class WorkingSetContainer {
public:
    using Value = std::variant<std::monostate, std::uint32_t, std::shared_ptr<const WorkingSet>,
                               std::shared_ptr<WorkingSet>>;

    WorkingSetContainer() = default;
    explicit WorkingSetContainer(std::uint32_t row_count) : _value(row_count) {}
    explicit WorkingSetContainer(std::shared_ptr<const WorkingSet> shared) : _value(std::move(shared)) {}
    explicit WorkingSetContainer(WorkingSet working_set)
        : _value(std::make_shared<WorkingSet>(std::move(working_set))) {}
    WorkingSetContainer(WorkingSetContainer &&other) noexcept;
    WorkingSetContainer &operator=(WorkingSetContainer &&other) noexcept;
    WorkingSetContainer(const WorkingSetContainer &) = delete;
    WorkingSetContainer &operator=(const WorkingSetContainer &) = delete;

    std::size_t index() const { return _value.index(); }
    bool has_value() const { return _value.index() != 0; }

    // The queries below raise the internal error of unreachable() on a container holding nothing.
    std::uint32_t row_count() const;
    // The row at a position (no bounds check).
    std::uint32_t row(std::uint32_t position) const;
    bool empty() const;
    // Holds a count and it is not 0.
    bool holds_nonzero_count() const;
    // Null for all rows of a non-zero count (no indirection); the empty working set for a count
    // of 0; else the held set.
    const WorkingSet *maybe_readonly_working_set() const;
    // The held set (unreachable for a count).
    const WorkingSet &working_set() const;

    // A new container with the same count, or sharing the held set read-only.
    WorkingSetContainer shared_copy() const;
    // A set shared read-only is replaced by a private copy (timed as "Copied working set of size
    // <n>"); every other alternative is left alone.
    void make_unique();
    // A count is replaced by the identity set held for change, which is returned; any other
    // alternative raises std::bad_variant_access.
    WorkingSet &to_working_set(const Env &env);
    // A count n is replaced by n uninitialised rows held for change, for the caller to fill
    // completely; any other alternative raises std::bad_variant_access.
    WorkingSet &to_mutable_working_set();
    // make_unique, then the private set (a count becomes the identity set).
    WorkingSet &to_unique_working_set(const Env &env);

    const Value &value() const { return _value; }

private:
    Value _value;
};

// Checks only the number of boundaries: at least 1, at most MAX_ROWS.
void _validate_breaks(const std::vector<std::uint32_t> &data);

// Group boundaries within a working set: group g covers positions [b[g], b[g + 1]).
class WorkingSetBreaks {
public:
    // {0}: one boundary, no groups.
    WorkingSetBreaks();
    explicit WorkingSetBreaks(std::vector<std::uint32_t> data);
    // {0, 1, ..., n}: one group per row.
    static WorkingSetBreaks each_row(std::uint32_t n);

    // Checks the breaks against a working set of the given size: an empty set has at most one
    // (empty) group, the first boundary is 0 and the last the size.
    void validate(std::uint32_t working_set_size) const;

    std::size_t break_count() const { return _data.size() - 1; }
    std::size_t boundary_count() const { return _data.size(); }
    std::uint32_t operator[](std::size_t i) const { return _data[i]; }
    const std::vector<std::uint32_t> &data() const { return _data; }

private:
    std::vector<std::uint32_t> _data;
};

} // namespace Vantrel::Table
