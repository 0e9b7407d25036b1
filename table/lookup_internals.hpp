// The pieces of a lookup (table/lookup.hpp), shared by its source files and their tests.
//
// A lookup runs in phases. The base side groups the base positions by key: the initials map
// every key to its last base position (the key's representative) and the successors chain each
// position to the previous one with the same key. The lookup side reads every lookup row's key,
// finds it among the initials and records the representative(s) it feeds in the destinations
// vector. Then, per value column, the lookup cells are written at the representatives (sparse
// population, where the summary settles several matches) and passed down the successor chains
// to the other base positions of each key (the fill).
//
// A base (lookup) position is an index into the base (lookup) working set, or the row itself
// without one. Keys travel as signed 64-bit codes with the sentinels KEY_UNKNOWN and KEY_NULL.
#pragma once

#include "table/cell_dispatch.hpp"
#include "table/key_cells.hpp"
#include "table/lookup.hpp"

#include "common/timer.hpp"

#include <array>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Vantrel::Table {

// No base position (an empty initials slot, the end of a successor chain).
inline constexpr std::uint32_t NO_POSITION = 0xFFFFFFFFu;
// A lookup position without destination; entries with the top bit set are further destinations
// of the previous lookup position, complemented.
inline constexpr std::uint32_t NO_DESTINATION = 0x7FFFFFFFu;

// The row accessor of a table without working set: position i is row i.
template <class T>
class TrivialPointer {
public:
    explicit TrivialPointer(const T *p) { VANTREL_ASSERT(p == nullptr); }
    T operator[](std::uint32_t i) const { return i; }
};

// Reads one key cell of a column as a 64-bit code, dispatching on the type-info byte; string
// indexes pass through the translation (a missing entry gives -1).
struct DynamicReader {
    std::uint8_t type_info = 0;
    const void *head = nullptr;
    const std::uint32_t *translation = nullptr;
    std::uint32_t translation_size = 0;

    std::int64_t get(std::uint32_t row) const {
        std::int64_t code;
        switch (type_info) {
        case 0: code = widen_key(load_cell<std::int8_t>(head, row)); break;
        case 1: code = widen_key(load_cell<std::int16_t>(head, row)); break;
        case 2: code = widen_key(load_cell<std::int32_t>(head, row)); break;
        case 3: code = load_cell<std::int64_t>(head, row); break;
        case 4: code = widen_key(load_cell<std::uint8_t>(head, row)); break;
        case 5: code = widen_key(load_cell<std::uint16_t>(head, row)); break;
        case 6: code = widen_key(load_cell<std::uint32_t>(head, row)); break;
        // Exact keys on double columns are refused before any key is read; range keys on
        // double columns are read with get_double.
        default: unreachable();
        }
        if (translation && code != KEY_UNKNOWN && code != KEY_NULL) {
            const std::uint32_t t = static_cast<std::uint64_t>(code) < translation_size ? translation[code] : NO_POSITION;
            code = t == NO_POSITION ? -1 : static_cast<std::int64_t>(t);
        }
        return code;
    }
    double get_double(std::uint32_t row) const { return load_cell<double>(head, row); }
};

// ---------------------------------------------------------------------------------------------
// Range converters: the boundary values of one range key become range positions. For n distinct
// values v[0] < ... < v[n-1], a value x has position 2i + 1 when x = v[i], else 2i with i the
// number of values below x. A lookup row covers the positions of [begin, end].

class RangeConverter {
public:
    virtual ~RangeConverter();
    // Translates the base column's cells before conversion, or null.
    virtual const std::uint32_t *base_translation() const { return nullptr; }
    virtual std::uint32_t base_translation_size() const { return 0; }
};

template <class T>
class RangeConverterImpl : public RangeConverter {
public:
    // Collects the values of the key's begin and end columns over the lookup working set (null:
    // all rows), sorted and distinct. NaN bounds are left out: a row with one never matches.
    RangeConverterImpl(const TableBase &lookup_table, const WorkingSet *lookup_ws, const LookupRangeKey &key);

    // A base value's position: the unknown code (NaN) stays unknown; null (negative infinity)
    // gives -1, which no range holds.
    std::int64_t convert(T x) const;
    // The half-open range of positions a row with these bounds covers: empty when a bound is
    // unknown (NaN); a null bound (negative infinity) leaves its side open.
    std::pair<std::uint32_t, std::uint32_t> position_range(T begin, T end) const;
    std::uint32_t size() const { return static_cast<std::uint32_t>(_values.size()); }
    const std::vector<T> &values() const { return _values; }

protected:
    RangeConverterImpl() = default;
    void _finalise();

    std::vector<T> _values;
};

extern template class RangeConverterImpl<std::int64_t>;
extern template class RangeConverterImpl<double>;

// A string range key: the base column's and the two bound columns' string tables are merged into
// one order, and every string index is converted to its position there (its merged position).
class StringRangeConverter : public RangeConverterImpl<std::int64_t> {
public:
    // VantrelError "Incompatible string ordering schemes on range keys." when the three tables'
    // orderings cannot be combined; AssertionFailureError when their locales differ.
    StringRangeConverter(const TableBase &base_table, const TableBase &lookup_table, const LookupRangeKey &key);

    const std::uint32_t *base_translation() const override { return _base_map.data(); }
    std::uint32_t base_translation_size() const override { return static_cast<std::uint32_t>(_base_map.size()); }
    const std::vector<std::uint32_t> &begin_map() const { return _begin_map; }
    const std::vector<std::uint32_t> &end_map() const { return _end_map; }

private:
    std::vector<std::uint32_t> _base_map;
    std::vector<std::uint32_t> _begin_map;
    std::vector<std::uint32_t> _end_map;
};

// ---------------------------------------------------------------------------------------------
// Initials: from a key to its last base position.

// Lexicographic, every slot compared as a signed 64-bit value.
struct key_less {
    template <class Key>
    bool operator()(const Key &a, const Key &b) const {
        return a < b;
    }
};

// One exact non-string key: dense slots for small non-negative keys, an ordered map (made on first
// use) for every other key, sentinels included.
struct NumericInitials {
    using key_type = std::int64_t;
    explicit NumericInitials(std::size_t dense_slots) : dense(dense_slots, NO_POSITION) {}

    std::uint32_t &slot(std::int64_t k) {
        if (static_cast<std::uint64_t>(k) < dense.size()) return dense[static_cast<std::size_t>(k)];
        if (!overflow) overflow = std::make_unique<std::map<std::int64_t, std::uint32_t, key_less>>();
        return overflow->try_emplace(k, NO_POSITION).first->second;
    }
    std::optional<std::uint32_t> find(std::int64_t k) const {
        std::uint32_t p = NO_POSITION;
        if (static_cast<std::uint64_t>(k) < dense.size()) {
            p = dense[static_cast<std::size_t>(k)];
        } else if (overflow) {
            auto it = overflow->find(k);
            if (it != overflow->end()) p = it->second;
        }
        if (p == NO_POSITION) return std::nullopt;
        return p;
    }

    std::vector<std::uint32_t> dense;
    std::unique_ptr<std::map<std::int64_t, std::uint32_t, key_less>> overflow;
};

// One exact string key: one slot per base string index c at c + 2, the unknown index at slot 0
// and the null index at slot 1.
struct StringInitials {
    using key_type = std::uint64_t;
    explicit StringInitials(std::size_t slots_) : slots(slots_, NO_POSITION) {}

    std::uint32_t &slot(std::uint64_t index) {
        VANTREL_ASSERT(index < slots.size());
        return slots[static_cast<std::size_t>(index)];
    }
    std::optional<std::uint32_t> find(std::uint64_t index) const {
        if (index >= slots.size() || slots[static_cast<std::size_t>(index)] == NO_POSITION) return std::nullopt;
        return slots[static_cast<std::size_t>(index)];
    }

    std::vector<std::uint32_t> slots;
};

// The slot of a string index of a `Cell`-wide column: (c + 2) modulo 2^(8 width).
template <class Cell>
inline std::uint64_t string_slot(Cell index) {
    return static_cast<Cell>(index + 2);
}

// Several keys or range keys: composite keys of up to 8 slots (fixed arrays, unused slots 0) or
// more (vectors), in an ordered map.
template <class Key>
struct CompositeInitials {
    using key_type = Key;
    std::uint32_t &slot(const Key &k) { return map.try_emplace(k, NO_POSITION).first->second; }
    std::optional<std::uint32_t> find(const Key &k) const {
        auto it = map.find(k);
        if (it == map.end() || it->second == NO_POSITION) return std::nullopt;
        return it->second;
    }

    std::map<Key, std::uint32_t, key_less> map;
};

using ShortKey = std::array<std::int64_t, 8>;
using LongKey = std::vector<std::int64_t>;

template <class Map>
struct Inverse {
    Map initials;
    // Per base position: the previous position with the same key, or NO_POSITION.
    std::vector<std::uint32_t> successors;
};

// Groups n base positions by key: rows[i] is the row of position i, key_of(row) its key.
template <class Map, class Rows, class KeyOf>
Inverse<Map> build_inverse(Map initials, std::uint32_t n, const Rows &rows, KeyOf &&key_of) {
    TimerGuard timer;
    Inverse<Map> inverse{std::move(initials), std::vector<std::uint32_t>(n)};
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint32_t &slot = inverse.initials.slot(key_of(rows[i]));
        inverse.successors[i] = slot;
        slot = i;
    }
    timer.stop("Creating inverse: initials and successors.");
    return inverse;
}

// The inverse of one exact non-string base key column: dense slots max(n, 262144); with the
// nulls or errors flag the column's narrow sentinels become the 64-bit ones.
Inverse<NumericInitials> inverse_single_numeric(const ColumnType &type, const void *head, const WorkingSet *base_ws,
                                                std::uint32_t n);

// ---------------------------------------------------------------------------------------------
// Writing the value columns.

// The unknown code a value column's output cells receive, as the bits of its cell width.
std::uint64_t unknown_cell_bits(const ColumnType &type);

// The destinations vector and the walk that writes each value column's representatives. A = 1:
// a lookup position may have further destinations (range keys); A = 0: exactly one entry each.
template <int A, int B>
class DestinationsVectorReader {
public:
    explicit DestinationsVectorReader(WorkingSet destinations) : _destinations(std::move(destinations)) {}

    // One task per value column (through the environment when given): the lookup cells are
    // written at the destinations' rows, settled by the summary; a column that received the
    // unknown code gets the errors flag. InternalError "Bad value!" for a summary not 1, 2, 3.
    void sparsely_populate(const WorkingSet *base_ws, const TableBase &lookup_table, const WorkingSet *lookup_ws,
                           const std::vector<unsigned int> &value_columns, std::vector<RawColumn> &outputs,
                           LookupSummary summary, std::uint32_t base_row_count, const Origin &origin, const Logger *logger,
                           const Env *env) const;

    // The walk over the destinations for one column; true when it wrote the unknown code.
    template <int Summary, class Cell, class BaseRows, class LookupRows>
    bool sparsely_populate_column(const Cell *lookup_cells, Cell *output_cells, const BaseRows &base_rows,
                                  const LookupRows &lookup_rows, std::uint32_t flag_count, Cell unknown,
                                  const Name &name, const Origin &origin, const Logger *logger) const;

    const WorkingSet &destinations() const { return _destinations; }

private:
    WorkingSet _destinations;
};

extern template class DestinationsVectorReader<1, 1>;
extern template class DestinationsVectorReader<0, 1>;

struct BackMapResult {
    std::vector<std::uint32_t> successors;
    // Alternative 0 with range keys, 1 without.
    std::variant<DestinationsVectorReader<1, 1>, DestinationsVectorReader<0, 1>> destinations;
};

// AssertionFailureError "Assertion failed: 0 == head % 2" unless head is a multiple of N.
template <unsigned N>
void assert_aligned(std::uint64_t head);

// Passes each representative's cell down its successor chain, from the last position to the
// first: with a working set over its count positions and rows, without one over the column's
// rows.
template <bool WithWS, unsigned W>
void fill_sparse_column(RawColumn &column, std::uint32_t count, const unsigned int *base_indirection,
                        const unsigned int *successors);

// The fill phase's task for one output column ("Fill sparse column with width = ...").
void fill_sparse_column_task(RawColumn &column, const WorkingSet *base_ws, const std::vector<std::uint32_t> &successors);

// ---------------------------------------------------------------------------------------------
// The parallel pass for unique lookup keys (one exact key, numeric or string).

struct UniqueKeyLookup;

// Reads the lookup keys; empty when two lookup rows share a key (then the grouped road runs).
std::optional<std::shared_ptr<UniqueKeyLookup>> find_unique_lookup_keys(const TableBase &base_table,
                                                                        const TableBase &lookup_table,
                                                                        const WorkingSet *lookup_ws,
                                                                        const LookupKey &key);

// Writes every prepared output column in one parallel pass over the base positions.
void write_unique_key_lookup(const UniqueKeyLookup &unique, const TableBase &base_table, const WorkingSet *base_ws,
                             const TableBase &lookup_table, const WorkingSet *lookup_ws,
                             const std::vector<unsigned int> &value_columns, std::vector<RawColumn> &outputs,
                             const Env *env);

} // namespace Vantrel::Table
