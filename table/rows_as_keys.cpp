#include "table/rows_as_keys.hpp"

#include "table/string_table.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Vantrel::Table {

std::pair<std::uint64_t, std::uint64_t> get_partition(std::uint64_t partition, std::uint64_t partition_count,
                                                      std::uint64_t amount_of_work) {
    VANTREL_ASSERT(partition < partition_count);
    const std::uint64_t minimum_per_partition = amount_of_work / partition_count;
    const std::uint64_t remainder = amount_of_work % partition_count;
    std::pair<std::uint64_t, std::uint64_t> out{0, 0};
    for (std::uint64_t i = 0; i < partition; ++i) {
        const std::uint64_t work_current_partition = minimum_per_partition + (i < remainder ? 1 : 0);
        VANTREL_ASSERT(work_current_partition >= minimum_per_partition);
        out.first += work_current_partition;
    }
    const std::uint64_t work_this_partition = minimum_per_partition + (partition < remainder ? 1 : 0);
    VANTREL_ASSERT(work_this_partition >= minimum_per_partition);
    out.second = out.first + work_this_partition;
    VANTREL_ASSERT(out.second <= amount_of_work);
    const bool is_not_last_partition = partition + 1 != partition_count;
    VANTREL_ASSERT(is_not_last_partition || out.second == amount_of_work);
    return out;
}

KeyColumnReader::KeyColumnReader(const TableBase &table, unsigned column)
    : source(table, column), string_hashes(Table::string_hashes(table, column)) {}

namespace FastGetters {

BackingIntegerComparer::BackingIntegerComparer(const TableBase &left_table, unsigned left_c,
                                               const TableBase &right_table, unsigned right_c) {
    VANTREL_ASSERT(left_table.column_type(left_c).describe_interpretation() ==
                   right_table.column_type(right_c).describe_interpretation());
    if (left_table.column_type(left_c).is_string() &&
        !left_table.string_table(left_c).shares_data_with(right_table.string_table(right_c))) {
        (void)left_table.table_properties().locale();
        _translation = make_dense_string_map(left_table.string_table(left_c), right_table.string_table(right_c));
    }
}

} // namespace FastGetters

namespace {

// Chunks of the lookup positions for the partitioned passes of a build: a function of the
// amount of work only, never of the thread count (the builds are stable, so the maps do not
// depend on it either).
std::uint32_t chunk_count(std::uint64_t items) {
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(items / 16384, 1, 256));
}

} // namespace

namespace detail {

template <class SameKey>
void HashedEntries::build(const std::uint32_t *positions, std::uint32_t count, const std::uint64_t *hashes,
                          SameKey same_key, const LookupRows &lookup, std::uint32_t *offsets, std::uint32_t row_base,
                          std::uint32_t *rows, const Env &env) {
    _offsets = offsets;
    _rows = rows;
    _slots.assign(PARTITIONS, {});
    auto position_of = [&](std::uint32_t i) { return positions ? positions[i] : i; };
    auto partition_of = [](std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> (64 - PARTITION_BITS)); };

    // Stable scatter of the items into partitions by their hashes' top bits.
    const std::uint32_t chunks = chunk_count(count);
    std::vector<std::uint32_t> starts(std::size_t(chunks) * PARTITIONS, 0);
    run_partition_tasks(chunks, env, [&](std::uint32_t c) {
        const auto [begin, end] = get_partition(c, chunks, count);
        std::uint32_t *hist = &starts[std::size_t(c) * PARTITIONS];
        for (std::uint64_t i = begin; i < end; ++i) ++hist[partition_of(hashes[i])];
    });
    std::vector<std::uint32_t> part_start(PARTITIONS + 1, 0);
    {
        std::uint32_t running = 0;
        for (std::uint32_t p = 0; p < PARTITIONS; ++p) {
            part_start[p] = running;
            for (std::uint32_t c = 0; c < chunks; ++c) {
                std::uint32_t &slot = starts[std::size_t(c) * PARTITIONS + p];
                const std::uint32_t n = slot;
                slot = running;
                running += n;
            }
        }
        part_start[PARTITIONS] = running;
    }
    LargeArray<std::uint32_t> sorted_item(count);
    LargeArray<std::uint64_t> sorted_hash(count);
    run_partition_tasks(chunks, env, [&](std::uint32_t c) {
        const auto [begin, end] = get_partition(c, chunks, count);
        std::uint32_t *cursor = &starts[std::size_t(c) * PARTITIONS];
        for (std::uint64_t i = begin; i < end; ++i) {
            const std::uint32_t at = cursor[partition_of(hashes[i])]++;
            sorted_item[at] = static_cast<std::uint32_t>(i);
            sorted_hash[at] = hashes[i];
        }
    });

    // Per partition: the groups, in the order of their first items.
    struct LocalEntries {
        std::vector<std::uint32_t> first_item;
        std::vector<std::uint32_t> size;
    };
    std::vector<LocalEntries> local(PARTITIONS);
    LargeArray<std::uint32_t> item_entry(count);
    run_partition_tasks(PARTITIONS, env, [&](std::uint32_t p) {
        const std::uint32_t begin = part_start[p], end = part_start[p + 1];
        if (begin == end) return;
        std::vector<std::uint32_t> &slots = _slots[p];
        slots.assign(std::bit_ceil(std::size_t(end - begin) * 2), NO_ENTRY);
        const std::uint64_t mask = slots.size() - 1;
        LocalEntries &entries = local[p];
        for (std::uint32_t j = begin; j < end; ++j) {
            const std::uint64_t h = sorted_hash[j];
            const std::uint32_t position = position_of(sorted_item[j]);
            for (std::uint64_t i = h & mask;; i = (i + 1) & mask) {
                const std::uint32_t k = slots[i];
                if (k == NO_ENTRY) {
                    slots[i] = static_cast<std::uint32_t>(entries.size.size());
                    item_entry[j] = slots[i];
                    entries.first_item.push_back(j);
                    entries.size.push_back(1);
                    break;
                }
                if (sorted_hash[entries.first_item[k]] == h &&
                    same_key(position_of(sorted_item[entries.first_item[k]]), position)) {
                    item_entry[j] = k;
                    ++entries.size[k];
                    break;
                }
            }
        }
    });
    std::vector<std::uint32_t> entry_base(PARTITIONS + 1, 0);
    for (std::uint32_t p = 0; p < PARTITIONS; ++p)
        entry_base[p + 1] = entry_base[p] + static_cast<std::uint32_t>(local[p].size.size());
    _entry_count = entry_base[PARTITIONS];
    _entry_hash = LargeArray<std::uint64_t>(_entry_count);

    // Offsets and rows: partition after partition, each group's rows in item order.
    run_partition_tasks(PARTITIONS, env, [&](std::uint32_t p) {
        const std::uint32_t begin = part_start[p], end = part_start[p + 1];
        if (begin == end) return;
        LocalEntries &entries = local[p];
        const std::uint32_t base = entry_base[p];
        std::vector<std::uint32_t> cursor(entries.size.size());
        std::uint32_t running = row_base + begin;
        for (std::size_t k = 0; k < entries.size.size(); ++k) {
            offsets[base + k] = running;
            cursor[k] = running;
            running += entries.size[k];
            _entry_hash[base + k] = sorted_hash[entries.first_item[k]];
        }
        for (std::uint32_t j = begin; j < end; ++j) rows[cursor[item_entry[j]]++] = lookup.row(position_of(sorted_item[j]));
        for (std::uint32_t &slot : _slots[p])
            if (slot != NO_ENTRY) slot += base;
    });
    offsets[_entry_count] = row_base + count;
}

} // namespace detail

namespace {

// The hashes of list positions 0 .. count - 1, computed in parallel.
template <class Hash>
LargeArray<std::uint64_t> hash_positions(std::uint32_t count, const Env &env, Hash hash) {
    LargeArray<std::uint64_t> hashes(count);
    const std::uint32_t chunks = chunk_count(count);
    run_partition_tasks(chunks, env, [&](std::uint32_t c) {
        const auto [begin, end] = get_partition(c, chunks, count);
        for (std::uint64_t i = begin; i < end; ++i) hashes[i] = hash(static_cast<std::uint32_t>(i));
    });
    return hashes;
}

LargeArray<std::uint8_t> unset_marks(std::uint32_t entries) {
    LargeArray<std::uint8_t> marks(std::max<std::uint32_t>(entries, 1));
    std::memset(marks.data(), 0, marks.size());
    return marks;
}

} // namespace

RowHashMap::RowHashMap(const TableBase &left_table, const TableBase &right_table, const std::vector<LookupKey> &keys,
                       const LookupRows &lookup, bool marks, const Env &env) {
    for (const LookupKey &key : keys) {
        _lookup_readers.emplace_back(right_table, key.lookup_column);
        _base_readers.emplace_back(left_table, key.base_column);
        _comparers.push_back(KeyComparer{
            FastGetters::BackingIntegerComparer(right_table, key.lookup_column, left_table, key.base_column),
            FastGetters::FlexibleColumnSource(right_table, key.lookup_column),
            FastGetters::FlexibleColumnSource(left_table, key.base_column)});
    }
    const std::uint32_t n = lookup.count;
    const LargeArray<std::uint64_t> hashes =
        hash_positions(n, env, [&](std::uint32_t p) { return row_hash(_lookup_readers, lookup.row(p)); });
    auto same_key = [&](std::uint32_t a, std::uint32_t b) {
        const std::uint32_t ra = lookup.row(a), rb = lookup.row(b);
        for (const KeyColumnReader &reader : _lookup_readers)
            if (read_backing_integer(reader.source, ra) != read_backing_integer(reader.source, rb)) return false;
        return true;
    };
    _offsets = LargeArray<std::uint32_t>(std::size_t(n) + 1);
    _rows = LargeArray<std::uint32_t>(n);
    _hashed.build(nullptr, n, hashes.data(), same_key, lookup, _offsets.data(), 0, _rows.data(), env);
    _entry_count = _hashed.entry_count();
    _walk_ranges = {{0, _entry_count}};
    if (marks) _marks = unset_marks(_entry_count);
}

std::uint64_t hybrid_dense_limit(std::uint64_t n) {
    if (4 * n < 16384) return std::max<std::uint64_t>(2048, std::bit_ceil(4 * n));
    return std::max<std::uint64_t>(16384, std::bit_ceil(n));
}

HybridRowMap::HybridRowMap(const TableBase &left_table, const TableBase &right_table, const LookupKey &lookup_key,
                           const LookupRows &lookup, bool marks, const Env &env)
    : _lookup_source(right_table, lookup_key.lookup_column), _base_source(left_table, lookup_key.base_column) {
    VANTREL_ASSERT(left_table.column_type(lookup_key.base_column).is_integer());
    // The two key columns must share their interpretation, as on the other map's road.
    FastGetters::BackingIntegerComparer(right_table, lookup_key.lookup_column, left_table, lookup_key.base_column);
    _dense_limit = hybrid_dense_limit(right_table.row_count());
    const std::uint32_t n = lookup.count;
    auto value_of = [&](std::uint32_t position) { return read_backing_integer(_lookup_source, lookup.row(position)); };
    auto is_dense = [&](std::int64_t v) { return static_cast<std::uint64_t>(v) < _dense_limit; };

    // Chunks of the lookup positions. Up to 2^24 positions (compact_pair_rows) they are 65,536 long, so that a position
    // within its chunk and a value within its bucket pack into 32 bits (the scatter then moves half
    // the bytes); beyond, 64-bit pairs carry the whole position.
    const bool compact = n <= detail::compact_pair_rows;
    const std::uint32_t chunks = compact ? std::max<std::uint32_t>(1, (n + 65535) >> 16) : chunk_count(n);
    auto chunk_range = [&](std::uint32_t c) {
        return compact ? std::pair<std::uint64_t, std::uint64_t>{std::uint64_t(c) << 16, std::min<std::uint64_t>(n, (std::uint64_t(c) + 1) << 16)}
                       : get_partition(c, chunks, n);
    };

    // Pass 1: the largest dense value and the number of hashed values, per chunk.
    std::vector<std::uint64_t> chunk_max(chunks, 0);
    std::vector<std::uint32_t> chunk_hashed(chunks, 0);
    run_partition_tasks(chunks, env, [&](std::uint32_t c) {
        const auto [begin, end] = chunk_range(c);
        std::uint64_t max = 0;
        std::uint32_t hashed = 0;
        for (std::uint64_t p = begin; p < end; ++p) {
            const std::int64_t v = value_of(static_cast<std::uint32_t>(p));
            if (is_dense(v))
                max = std::max(max, static_cast<std::uint64_t>(v));
            else
                ++hashed;
        }
        chunk_max[c] = max;
        chunk_hashed[c] = hashed;
    });
    std::uint64_t max = 0, hashed = 0;
    for (std::uint32_t c = 0; c < chunks; ++c) {
        max = std::max(max, chunk_max[c]);
        hashed += chunk_hashed[c];
    }
    const std::uint64_t dense = n - hashed;
    // The dense part ends after the largest dense value: the slots after it would all be empty.
    const std::uint64_t dense_size = dense ? max + 1 : 0;
    VANTREL_ASSERT(dense_size + hashed < NO_ENTRY);
    _dense_size = static_cast<std::uint32_t>(dense_size);

    // Pass 2: dense values scattered stably into buckets of consecutive values (small enough for a
    // counting sort in cache), hashed positions listed in order.
    const unsigned bucket_bits = std::min<unsigned>(16, static_cast<unsigned>(std::bit_width(dense_size)));
    const std::uint64_t bucket_values = std::uint64_t(1) << bucket_bits;
    const auto buckets = static_cast<std::uint32_t>((dense_size + bucket_values - 1) >> bucket_bits);
    std::vector<std::uint32_t> starts(std::size_t(chunks) * buckets, 0);
    run_partition_tasks(chunks, env, [&](std::uint32_t c) {
        const auto [begin, end] = chunk_range(c);
        std::uint32_t *hist = starts.data() + std::size_t(c) * buckets;
        for (std::uint64_t p = begin; p < end; ++p) {
            const std::int64_t v = value_of(static_cast<std::uint32_t>(p));
            if (is_dense(v)) ++hist[static_cast<std::uint64_t>(v) >> bucket_bits];
        }
    });
    std::vector<std::uint32_t> bucket_start(std::size_t(buckets) + 1, 0);
    {
        std::uint32_t running = 0;
        for (std::uint32_t b = 0; b < buckets; ++b) {
            bucket_start[b] = running;
            for (std::uint32_t c = 0; c < chunks; ++c) {
                std::uint32_t &slot = starts[std::size_t(c) * buckets + b];
                const std::uint32_t count = slot;
                slot = running;
                running += count;
            }
        }
        bucket_start[buckets] = running;
    }
    // Where each chunk's part of each bucket begins; `starts` becomes where it ends.
    const std::vector<std::uint32_t> begins = starts;
    std::vector<std::uint32_t> hashed_start(chunks, 0);
    for (std::uint32_t c = 1; c < chunks; ++c) hashed_start[c] = hashed_start[c - 1] + chunk_hashed[c - 1];
    LargeArray<std::uint32_t> hashed_positions(hashed);
    _slots = LargeArray<JoinRef>(dense_size);
    _rows = LargeArray<std::uint32_t>(n);

    auto build_dense = [&]<class Pair>(std::type_identity<Pair>) {
        // A pair: the value within its bucket, and the position (within its chunk when compact).
        constexpr unsigned shift = sizeof(Pair) == 4 ? 16 : 32;
        LargeArray<Pair> pairs(dense);
        run_partition_tasks(chunks, env, [&](std::uint32_t c) {
            const auto [begin, end] = chunk_range(c);
            std::uint32_t *cursor = starts.data() + std::size_t(c) * buckets;
            std::uint32_t hashed_cursor = hashed_start[c];
            for (std::uint64_t p = begin; p < end; ++p) {
                const std::int64_t v = value_of(static_cast<std::uint32_t>(p));
                if (is_dense(v)) {
                    const auto u = static_cast<std::uint64_t>(v);
                    const std::uint64_t position = sizeof(Pair) == 4 ? p - begin : p;
                    pairs[cursor[u >> bucket_bits]++] = static_cast<Pair>(((u & (bucket_values - 1)) << shift) | position);
                } else {
                    hashed_positions[hashed_cursor++] = static_cast<std::uint32_t>(p);
                }
            }
        });

        // Pass 3: per bucket, a counting sort of its values gives the dense slots and rows.
        run_partition_tasks(buckets, env, [&](std::uint32_t b) {
            const std::uint64_t first_value = std::uint64_t(b) << bucket_bits;
            const std::uint64_t values = std::min(bucket_values, dense_size - first_value);
            // Every pair of the bucket with its position, chunk after chunk (their order).
            auto each_pair = [&](auto &&f) {
                for (std::uint32_t c = 0; c < chunks; ++c) {
                    const std::size_t at = std::size_t(c) * buckets + b;
                    const std::uint64_t chunk_first = chunk_range(c).first;
                    for (std::uint32_t i = begins[at]; i < starts[at]; ++i) {
                        const Pair pair = pairs[i];
                        const std::uint64_t position =
                            sizeof(Pair) == 4 ? chunk_first + (pair & 0xFFFF) : (pair & 0xFFFFFFFFu);
                        f(static_cast<std::uint32_t>(pair >> shift), static_cast<std::uint32_t>(position));
                    }
                }
            };
            std::vector<std::uint32_t> cursor(values, 0);
            each_pair([&](std::uint32_t value, std::uint32_t) { ++cursor[value]; });
            std::uint32_t running = bucket_start[b];
            JoinRef *slots = &_slots[first_value];
            for (std::uint64_t j = 0; j < values; ++j) {
                slots[j] = JoinRef{running, cursor[j]};
                const std::uint32_t count = cursor[j];
                cursor[j] = running;
                running += count;
            }
            each_pair([&](std::uint32_t value, std::uint32_t position) { _rows[cursor[value]++] = lookup.row(position); });
            // A slot of one row holds the row itself.
            for (std::uint64_t j = 0; j < values; ++j)
                if (slots[j].count == 1) slots[j].first = _rows[slots[j].first];
        });
    };
    if (compact)
        build_dense(std::type_identity<std::uint32_t>{});
    else
        build_dense(std::type_identity<std::uint64_t>{});

    // The hashed part: entries after the dense ones, rows after the dense rows.
    _hashed_offsets = LargeArray<std::uint32_t>(hashed + 1);
    _hashed_offsets[0] = static_cast<std::uint32_t>(dense);
    if (hashed) {
        const LargeArray<std::uint64_t> hashes = hash_positions(static_cast<std::uint32_t>(hashed), env, [&](std::uint32_t i) {
            return combine_row_hash(0, static_cast<std::uint64_t>(value_of(hashed_positions[i])));
        });
        _hashed.build(hashed_positions.data(), static_cast<std::uint32_t>(hashed), hashes.data(),
                      [&](std::uint32_t a, std::uint32_t b) { return value_of(a) == value_of(b); }, lookup,
                      _hashed_offsets.data(), static_cast<std::uint32_t>(dense), _rows.data(), env);
    }
    _entry_count = _dense_size + _hashed.entry_count();
    _walk_ranges = {{0, _dense_size}, {_dense_size, _entry_count}};
    if (marks) _marks = unset_marks(_entry_count);
}

std::uint32_t HybridRowMap::_find_hashed(std::int64_t v) const {
    if (_hashed.entry_count() == 0) return NO_ENTRY;
    const std::uint32_t e = _hashed.find(combine_row_hash(0, static_cast<std::uint64_t>(v)), [&](std::uint32_t r) {
        return read_backing_integer(_lookup_source, r) == v;
    });
    return e == NO_ENTRY ? NO_ENTRY : e + _dense_size;
}

} // namespace Vantrel::Table
