// The building blocks with which the hash join matches rows by key: the even division of a run
// of work into partitions, the reading of a key cell as a 64-bit backing integer, the hashing of
// a row over several key columns, the comparison of a key between two tables whose string columns
// have other string tables, and the two row maps that group the rows of the lookup side by key.
//
// The lookup side is the table whose rows fill a map, the base side the table whose rows search
// it. A row map holds entries, one per distinct key; an entry's rows (lookup rows) keep the order
// in which the lookup side listed them. Maps are filled in parallel in a fixed number of
// partitions, so their content never depends on the thread count: the rows of all entries lie in
// one array, entry by entry, and an entry is a run of it.
#pragma once

#include "table/column_copier.hpp"
#include "table/key_cells.hpp"
#include "table/lookup.hpp"
#include "table/table_base.hpp"
#include "table/working_set.hpp"

#include "common/env.hpp"
#include "common/large_allocation.hpp"
#include "common/parallelism.hpp"

#include <boost/container/small_vector.hpp>

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

namespace Vantrel::Table {

// The half-open range [first, second) of the items of one partition when amount_of_work items
// are divided among partition_count partitions: the first (amount % count) partitions take one
// item more, the ranges follow one another and cover 0 .. amount_of_work exactly.
std::pair<std::uint64_t, std::uint64_t> get_partition(std::uint64_t partition, std::uint64_t partition_count,
                                                      std::uint64_t amount_of_work);

// The value of one key cell as a signed 64-bit backing integer: integer-stored cells widened (sign-
// or zero-extended), their unknown and null codes becoming KEY_UNKNOWN and KEY_NULL. String cells
// give their string codes. Double cells have no backing integer (joins refuse double keys):
// InternalError "Unreachable".
inline std::int64_t read_backing_integer(const FastGetters::FlexibleColumnSource &source, std::uint32_t row) {
    switch (source.kind) {
    case StorageKind::Int8: return widen_key(load_cell<std::int8_t>(source.cells, row));
    case StorageKind::UInt8: return widen_key(load_cell<std::uint8_t>(source.cells, row));
    case StorageKind::Int16: return widen_key(load_cell<std::int16_t>(source.cells, row));
    case StorageKind::UInt16: return widen_key(load_cell<std::uint16_t>(source.cells, row));
    case StorageKind::Int32: return widen_key(load_cell<std::int32_t>(source.cells, row));
    case StorageKind::UInt32: return widen_key(load_cell<std::uint32_t>(source.cells, row));
    case StorageKind::Int64: return load_cell<std::int64_t>(source.cells, row);
    default: unreachable();
    }
}

// Runs f(0) .. f(count - 1) as tasks through run_in_parallel (one after the other with a thread
// limit of 1, or when there is one task).
template <class F>
void run_partition_tasks(std::uint32_t count, const Env &env, F &&f) {
    if (count == 1) {
        f(0u);
        return;
    }
    TaskList tasks;
    tasks.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) tasks.emplace_back([&f, i] { f(i); });
    run_in_parallel(tasks, env);
}

// One step of the row hash (the 64-bit hash_combine mix): the seed combined with a value.
inline std::uint64_t combine_row_hash(std::uint64_t seed, std::uint64_t value) {
    std::uint64_t x = seed + 0x9E3779B9u + value;
    x ^= x >> 32;
    x *= 0xE9846AF9B1A615Dull;
    x ^= x >> 32;
    x *= 0xE9846AF9B1A615Dull;
    x ^= x >> 28;
    return x;
}

// One key column of one side, ready for hashing.
struct KeyColumnReader {
    KeyColumnReader(const TableBase &table, unsigned column);

    FastGetters::FlexibleColumnSource source;
    // For a string column the hash of every string of its table by code (string_hashes), so that
    // equal texts hash alike whatever their codes; empty for other columns.
    std::vector<std::uint64_t> string_hashes;
};

using KeyReaders = boost::container::small_vector<KeyColumnReader, 5>;

// The hash of one row over the key columns, in key order: seed 0, combined with each column's
// backing integer (a string code replaced by its string's hash, the codes of null and unknown
// kept). No readers: 0.
inline std::uint64_t row_hash(const KeyReaders &readers, std::uint32_t row) {
    std::uint64_t seed = 0;
    for (const KeyColumnReader &reader : readers) {
        std::int64_t v = read_backing_integer(reader.source, row);
        if (!reader.string_hashes.empty() && v != KEY_UNKNOWN && v != KEY_NULL)
            v = static_cast<std::int64_t>(reader.string_hashes[static_cast<std::size_t>(v)]);
        seed = combine_row_hash(seed, static_cast<std::uint64_t>(v));
    }
    return seed;
}

namespace FastGetters {

// Compares backing integers of one column of a first table with one column of a second table.
// Two string columns whose tables are not one table compare through a translation of the first
// column's codes into the second's.
class BackingIntegerComparer {
public:
    // AssertionFailureError when the two columns' interpretations differ.
    BackingIntegerComparer(const TableBase &left_table, unsigned left_c, const TableBase &right_table, unsigned right_c);

    bool equal(std::int64_t first, std::int64_t second) const {
        if (_translation.empty() || first == KEY_UNKNOWN || first == KEY_NULL || second == KEY_UNKNOWN ||
            second == KEY_NULL)
            return first == second;
        return static_cast<std::uint64_t>(first) < _translation.size() &&
               static_cast<std::int64_t>(_translation[static_cast<std::size_t>(first)]) == second;
    }

private:
    std::vector<std::uint32_t> _translation;
};

} // namespace FastGetters

// No entry of a row map.
inline constexpr std::uint32_t NO_ENTRY = 0xFFFFFFFFu;

// The rows of one entry. An entry of one row holds that row itself (most keys occur once, and
// the row is then found without a second memory access); an entry of several rows holds where
// its run begins in the map's row array.
struct JoinRef {
    // The row when count is 1, else the start of the run in the map's rows.
    std::uint32_t first = 0;
    std::uint32_t count = 0;

    // The entry's rows, given the map's row array. The pointer may point into this object.
    const std::uint32_t *rows(const std::uint32_t *map_rows) const { return count == 1 ? &first : map_rows + first; }
};

// The lookup side as the map sees it: a table (the lookup key table) and the lookup rows in add
// order (a working set's rows, or 0 .. row_count - 1).
struct LookupRows {
    const WorkingSet *working_set = nullptr;
    std::uint32_t count = 0;

    std::uint32_t row(std::uint32_t position) const { return working_set ? (*working_set)[position] : position; }
};

// The content every row map shares: the rows of all entries, entry after entry, each entry's in
// add order, and the matched marks of a full outer join.
class RowMapStorage {
public:
    // Entries 0 .. entry_count() - 1; an entry without rows (a dense slot no key value took)
    // counts as absent.
    std::uint32_t entry_count() const { return _entry_count; }
    const std::uint32_t *rows() const { return _rows.data(); }

    // The matched marks exist only when the map was made with them (full outer joins). Marks go
    // from unset to set only, with relaxed atomic stores from any thread; they are read once
    // every thread that may set them has finished.
    bool has_marks() const { return _marks.size() != 0; }
    void mark(std::uint32_t e) { std::atomic_ref<std::uint8_t>(_marks[e]).store(1, std::memory_order_relaxed); }
    bool marked(std::uint32_t e) const { return _marks[e] != 0; }

    // The ranges of entries that the worker divides into partitions separately, in walk order.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> &walk_ranges() const { return _walk_ranges; }

protected:
    // The entry of a run of offsets (entries whose runs lie in _rows, delimited by offsets).
    JoinRef _entry_of_offsets(const std::uint32_t *offsets, std::uint32_t e) const {
        const std::uint32_t count = offsets[e + 1] - offsets[e];
        return {count == 1 ? _rows[offsets[e]] : offsets[e], count};
    }

    std::uint32_t _entry_count = 0;
    LargeArray<std::uint32_t> _rows;
    LargeArray<std::uint8_t> _marks;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> _walk_ranges;
};

namespace detail {

// Up to this many lookup rows a HybridRowMap is filled with 32-bit scatter pairs, beyond with
// 64-bit ones. Tests lower it to reach the second road with small tables.
inline std::uint32_t compact_pair_rows = std::uint32_t(1) << 24;

// The hashed entries of a row map: the lookup positions grouped by key, the groups found again
// by the hash of a base row and a test of its key against a group's first row. Built in a fixed
// number of partitions by the hash's top bits; within a partition the groups and their rows keep
// the positions' order.
class HashedEntries {
public:
    // Groups the positions (the given list, or 0 .. count - 1 when it is null) by key: hashes[i]
    // is the hash of list position i, same_key(a, b) tells whether the lookup positions a and b
    // hold one key. The groups become entries 0, 1, ...: entry k's offset goes to offsets[k] and
    // its rows (lookup rows, through `lookup`) to rows[offsets[k] ..]; the offsets start at
    // row_base and offsets[entry_count()] = row_base + count. offsets needs room for count + 1
    // values, rows for row_base + count. Both arrays must stay where they are while the entries
    // are searched.
    template <class SameKey>
    void build(const std::uint32_t *positions, std::uint32_t count, const std::uint64_t *hashes, SameKey same_key,
               const LookupRows &lookup, std::uint32_t *offsets, std::uint32_t row_base, std::uint32_t *rows,
               const Env &env);

    // The entry of the key with this hash for which matches(first lookup row of the entry) holds,
    // or NO_ENTRY.
    template <class Matches>
    std::uint32_t find(std::uint64_t hash, Matches matches) const {
        const std::vector<std::uint32_t> &slots = _slots[hash >> (64 - PARTITION_BITS)];
        if (slots.empty()) return NO_ENTRY;
        const std::uint64_t mask = slots.size() - 1;
        for (std::uint64_t i = hash & mask;; i = (i + 1) & mask) {
            const std::uint32_t e = slots[i];
            if (e == NO_ENTRY) return NO_ENTRY;
            if (_entry_hash[e] == hash && matches(_rows[_offsets[e]])) return e;
        }
    }

    std::uint32_t entry_count() const { return _entry_count; }

    static constexpr unsigned PARTITION_BITS = 8;
    static constexpr std::uint32_t PARTITIONS = 1u << PARTITION_BITS;

private:
    std::uint32_t _entry_count = 0;
    // Per partition, open addressing with linear probing: entry ids, NO_ENTRY for free slots.
    std::vector<std::vector<std::uint32_t>> _slots;
    LargeArray<std::uint64_t> _entry_hash;
    const std::uint32_t *_offsets = nullptr;
    const std::uint32_t *_rows = nullptr;
};

} // namespace detail

// The map for any number of keys of any integer-stored types (strings included). Keyed by lookup
// rows: an entry stands for the key of its first row. With no keys all lookup rows form one
// entry, which every base row finds.
class RowHashMap : public RowMapStorage {
public:
    // Fills the map with the lookup rows (in their order) of the lookup key table (right_table);
    // base rows are searched in the base key table (left_table). `marks`: keep matched marks.
    RowHashMap(const TableBase &left_table, const TableBase &right_table, const std::vector<LookupKey> &keys,
               const LookupRows &lookup, bool marks, const Env &env);

    // The entry whose key equals the base row's key, or NO_ENTRY.
    std::uint32_t find(std::uint32_t base_row) const {
        if (_entry_count == 0) return NO_ENTRY;
        return _hashed.find(row_hash(_base_readers, base_row), [&](std::uint32_t lookup_row) {
            for (const KeyComparer &k : _comparers)
                if (!k.comparer.equal(read_backing_integer(k.lookup_source, lookup_row),
                                      read_backing_integer(k.base_source, base_row)))
                    return false;
            return true;
        });
    }

    JoinRef entry(std::uint32_t e) const { return _entry_of_offsets(_offsets.data(), e); }

    // Nothing to bring close ahead of a find that first hashes the row.
    void prefetch(std::uint32_t) const {}

private:
    struct KeyComparer {
        FastGetters::BackingIntegerComparer comparer;
        FastGetters::FlexibleColumnSource lookup_source;
        FastGetters::FlexibleColumnSource base_source;
    };

    KeyReaders _lookup_readers;
    KeyReaders _base_readers;
    boost::container::small_vector<KeyComparer, 5> _comparers;
    // entry_count + 1 offsets into the rows.
    LargeArray<std::uint32_t> _offsets;
    detail::HashedEntries _hashed;
};

// dense_limit of a HybridRowMap over n lookup rows: below 4096 rows the smallest power of two not
// below 4n, at least 2048; from there on the smallest power of two not below n, at least 16384.
std::uint64_t hybrid_dense_limit(std::uint64_t n);

// The map for one key whose base column is an integer column. Key values below dense_limit (as
// unsigned 64-bit numbers) index a dense vector of entries directly; the others (negative, large,
// null and unknown values) are hashed. A value lives in one of the two parts only.
class HybridRowMap : public RowMapStorage {
public:
    // AssertionFailureError "Assertion failed: left_table.column_type(lookup_key.base_column).is_integer()"
    // when the base column is no integer column.
    HybridRowMap(const TableBase &left_table, const TableBase &right_table, const LookupKey &lookup_key,
                 const LookupRows &lookup, bool marks, const Env &env);

    [[gnu::always_inline]] std::uint32_t find(std::uint32_t base_row) const {
        const std::int64_t v = read_backing_integer(_base_source, base_row);
        if (static_cast<std::uint64_t>(v) < _dense_limit) [[likely]] {
            if (static_cast<std::uint64_t>(v) >= _dense_size) return NO_ENTRY;
            const auto e = static_cast<std::uint32_t>(v);
            return _slots[e].count ? e : NO_ENTRY;
        }
        return _find_hashed(v);
    }

    JoinRef entry(std::uint32_t e) const {
        return e < _dense_size ? _slots[e] : _entry_of_offsets(_hashed_offsets.data(), e - _dense_size);
    }

    // Asks the processor to bring the base row's dense slot close, ahead of its find.
    void prefetch(std::uint32_t base_row) const {
        const std::int64_t v = read_backing_integer(_base_source, base_row);
        if (static_cast<std::uint64_t>(v) < _dense_size) __builtin_prefetch(&_slots[static_cast<std::size_t>(v)]);
    }

    std::uint64_t dense_limit() const { return _dense_limit; }
    // Entries 0 .. dense_size - 1 are the dense part (entry v for key value v).
    std::uint32_t dense_size() const { return _dense_size; }

private:
    std::uint32_t _find_hashed(std::int64_t v) const;

    FastGetters::FlexibleColumnSource _lookup_source;
    FastGetters::FlexibleColumnSource _base_source;
    std::uint64_t _dense_limit = 0;
    std::uint32_t _dense_size = 0;
    // Entry v of the dense part: the rows with key value v (none: count 0).
    LargeArray<JoinRef> _slots;
    // The hashed entries' offsets into the rows (after the dense part's rows).
    LargeArray<std::uint32_t> _hashed_offsets;
    detail::HashedEntries _hashed;
};

} // namespace Vantrel::Table
