// Working sets: the ordered row selections that operations pass around.
#pragma once

#include <cstdint>

namespace Vantrel::Table {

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

    void push_back(std::uint32_t row);
    // Sets the capacity to exactly max(n, 1) rows, keeping the contents.
    void reserve(std::uint64_t n);

    void assert_structural_invariants() const;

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

} // namespace Vantrel::Table
