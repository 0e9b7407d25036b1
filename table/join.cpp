// The join entry (orientation, key tables, row map, column resolution) and the join workers
// (counting, leftover counting and filling in fixed partitions).
#include "table/join.hpp"

#include "table/align_columns.hpp"
#include "table/cell_widening.hpp"
#include "table/column_copier.hpp"
#include "table/rows_as_keys.hpp"

#include "common/parallelism.hpp"
#include "common/timer.hpp"
#include "common/vantrel_error.hpp"

#include <memory>
#include <optional>
#include <set>

namespace Vantrel::Table {

namespace {

// The three join kinds the workers run (a right outer join runs as a left join).
struct InnerJoinHelper {
    static constexpr bool keeps_unmatched_base = false;
    static constexpr bool keeps_unmatched_lookup = false;
};
struct LeftJoinHelper {
    static constexpr bool keeps_unmatched_base = true;
    static constexpr bool keeps_unmatched_lookup = false;
};
struct OuterJoinHelper {
    static constexpr bool keeps_unmatched_base = true;
    static constexpr bool keeps_unmatched_lookup = true;
};

using JoinKeys = std::vector<std::pair<LookupKey, Name>>;

// The tables in which the key cells are read: the base and lookup tables themselves, or copies of
// the key columns alone when string keys had to be brought onto one string table.
struct KeyTables {
    struct Owned {
        RawTable base_key_table;
        RawTable lookup_key_table;
        JoinKeys keys;
    };
    std::unique_ptr<Owned> owned;
    const TableBase *base_key_table = nullptr;
    const TableBase *lookup_key_table = nullptr;
    const JoinKeys *keys = nullptr;
};

KeyTables make_key_tables(const TableBase &base, const WorkingSet *base_ws, const TableBase &lookup,
                          const WorkingSet *lookup_ws, const JoinKeys &keys, const Env *env) {
    bool any_string = false;
    for (const auto &key : keys) any_string = any_string || base.column_type(key.first.base_column).is_string();
    if (!any_string) return KeyTables{nullptr, &base, &lookup, &keys};

    std::vector<RawColumn> base_columns, lookup_columns;
    base_columns.reserve(keys.size());
    lookup_columns.reserve(keys.size());
    std::optional<std::string> locale;
    for (const auto &key : keys) {
        base_columns.push_back(base.column_copy(key.first.base_column));
        lookup_columns.push_back(lookup.column_copy(key.first.lookup_column));
        if (!base_columns.back().type().is_string()) continue;
        if (!locale) {
            if (base.table_properties().locale() != lookup.table_properties().locale())
                throw VantrelError("Join on strings has mismatching locales.");
            locale = base.table_properties().locale();
        }
        align_columns(env, {{&base_columns.back(), base_ws}, {&lookup_columns.back(), lookup_ws}}, *locale);
        base_columns.back().string_table().make_owning();
        lookup_columns.back().string_table().make_owning();
    }
    auto owned = std::make_unique<KeyTables::Owned>();
    owned->lookup_key_table = RawTable(lookup.table_properties(), std::move(lookup_columns));
    owned->base_key_table = RawTable(base.table_properties(), std::move(base_columns));
    for (std::uint32_t i = 0; i < keys.size(); ++i) owned->keys.emplace_back(LookupKey{i, i}, keys[i].second);
    KeyTables tables;
    tables.base_key_table = &owned->base_key_table;
    tables.lookup_key_table = &owned->lookup_key_table;
    tables.keys = &owned->keys;
    tables.owned = std::move(owned);
    return tables;
}

// The rows of a side in order: its working set's, or all.
struct SideRows {
    const WorkingSet *working_set;
    std::uint32_t count;

    std::uint32_t row(std::uint32_t position) const { return working_set ? (*working_set)[position] : position; }
};

// One output column and where its cells come from: the base row's cell on base-driven rows (else
// the lookup rows' cells there), the lookup rows' cells on leftover rows (else null cells).
struct OutputFill {
    RawColumn *column;
    std::optional<FastGetters::FlexibleColumnSource> base_source;
    std::optional<FastGetters::FlexibleColumnSource> lookup_source;
};

FastGetters::FlexibleColumnSource checked_source(const TableBase &table, unsigned column) {
    FastGetters::FlexibleColumnSource source(table, column);
    VANTREL_ASSERT(source.cells || table.row_count() == 0);
    return source;
}

// How many base rows ahead the workers ask for the memory that random accesses will need.
constexpr std::uint64_t PREFETCH_DISTANCE = 16;
// The base rows (or map entries) a filling task writes every column for before it moves on.
constexpr std::uint64_t FILL_BLOCK = 4096;

template <class Helper, class RowMap>
class JoinWorker {
public:
    static JoinColumnsResult get_lookup_columns(const TableBase &value_base_table, const TableBase &value_lookup_table,
                                                RowMap row_map, const std::vector<unsigned> &base_column_indices,
                                                const std::vector<unsigned> &lookup_column_indices,
                                                const JoinKeys &keys, const WorkingSet *base_working_set,
                                                const Env *env, const KeyTables &key_tables);
};

template <class Helper, class RowMap>
JoinColumnsResult JoinWorker<Helper, RowMap>::get_lookup_columns(
    const TableBase &value_base_table, const TableBase &value_lookup_table, RowMap row_map,
    const std::vector<unsigned> &base_column_indices, const std::vector<unsigned> &lookup_column_indices,
    const JoinKeys &keys, const WorkingSet *base_working_set, const Env *env, const KeyTables &key_tables) {
    VANTREL_ASSERT(env);
    const SideRows base{base_working_set, base_working_set ? base_working_set->size() : value_base_table.row_count()};
    const std::uint32_t n = base.count;
    constexpr std::uint32_t P = JOIN_PARTITIONS;

    // Stage 1: each base row's matches (the run of the map's rows of its entry; a count of 0 for
    // none), counted per partition; matched entries marked. The filling reads the runs from here
    // instead of searching again.
    LargeArray<JoinRef> matches(n);
    std::vector<std::uint64_t> base_counts(P, 0);
    run_partition_tasks(P, *env, [&](std::uint32_t i) {
        const auto [begin, end] = get_partition(i, P, n);
        std::uint64_t count = 0;
        for (std::uint64_t p = begin; p < end; ++p) {
            if (p + PREFETCH_DISTANCE < end) row_map.prefetch(base.row(static_cast<std::uint32_t>(p + PREFETCH_DISTANCE)));
            const std::uint32_t e = row_map.find(base.row(static_cast<std::uint32_t>(p)));
            if (e != NO_ENTRY) {
                matches[p] = row_map.entry(e);
                count += matches[p].count;
                if constexpr (Helper::keeps_unmatched_lookup) row_map.mark(e);
            } else {
                matches[p] = JoinRef{0, 0};
                if constexpr (Helper::keeps_unmatched_base) ++count;
            }
        }
        base_counts[i] = count;
    });

    // Stage 2: the rows of the entries no base row matched, per partition of each walk range.
    std::vector<std::uint64_t> leftover_counts(P, 0);
    if constexpr (Helper::keeps_unmatched_lookup) {
        run_partition_tasks(P, *env, [&](std::uint32_t i) {
            std::uint64_t count = 0;
            for (const auto &[first, last] : row_map.walk_ranges()) {
                const auto [begin, end] = get_partition(i, P, last - first);
                for (std::uint64_t e = first + begin; e < first + end; ++e)
                    if (!row_map.marked(static_cast<std::uint32_t>(e)))
                        count += row_map.entry(static_cast<std::uint32_t>(e)).count;
            }
            leftover_counts[i] = count;
        });
    }

    // Offsets: the running totals, in 64 bits; an output that no 32-bit row count can hold is
    // refused before anything is allocated.
    std::vector<std::uint64_t> base_offsets(P + 1, 0), leftover_offsets(P + 1, 0);
    for (std::uint32_t i = 0; i < P; ++i) {
        base_offsets[i + 1] = base_offsets[i] + base_counts[i];
        leftover_offsets[i + 1] = leftover_offsets[i] + leftover_counts[i];
    }
    const std::uint64_t base_total = base_offsets[P];
    const std::uint64_t total = base_total + leftover_offsets[P];
    if (total > MAX_ROWS) throw VantrelError("Apparent integer overflow.");
    const auto rows = static_cast<std::uint32_t>(total);

    // The output columns.
    JoinColumnsResult result;
    auto value_column = [&](const TableBase &table, unsigned c) {
        RawColumn nc = RawColumn::make_similar(table, c, table.column_type(c), rows);
        VANTREL_ASSERT(nc.type().width() == table.column_type(c).width());
        nc.properties() = ColumnProperties::inheritable_copy(table.column_properties(c));
        nc.set_has_nulls();
        if (nc.type().is_string()) nc.properties().set_string_table_may_be_sparse();
        return nc;
    };
    for (unsigned c : base_column_indices) result.base_columns.push_back(value_column(value_base_table, c));
    for (unsigned c : lookup_column_indices) result.lookup_columns.push_back(value_column(value_lookup_table, c));
    const TableBase &base_keys = *key_tables.base_key_table, &lookup_keys = *key_tables.lookup_key_table;
    for (const auto &[key, name] : keys) {
        const std::optional<ColumnType> maybe_accommodating_type = ColumnType::accommodating_type(
            base_keys.column_type(key.base_column), lookup_keys.column_type(key.lookup_column));
        VANTREL_ASSERT(maybe_accommodating_type);
        RawColumn nc = RawColumn::make_similar(base_keys, key.base_column, *maybe_accommodating_type, rows);
        nc.set_name(name);
        nc.properties() = ColumnProperties::inheritable_copy(base_keys.column_properties(key.base_column));
        if (nc.type().is_string()) nc.properties().set_string_table_may_be_sparse();
        result.key_columns.push_back(std::move(nc));
    }

    // What fills each column; the copiers check that every destination holds its sources.
    std::vector<OutputFill> fills;
    for (std::size_t i = 0; i < base_column_indices.size(); ++i) {
        FastGetters::FlexibleColumnSourceAndDestination(value_base_table, base_column_indices[i], result.base_columns[i]);
        fills.push_back({&result.base_columns[i], checked_source(value_base_table, base_column_indices[i]), std::nullopt});
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const LookupKey &key = keys[i].first;
        FastGetters::FlexibleColumnSourceAndDestination(base_keys, key.base_column, result.key_columns[i]);
        FastGetters::FlexibleColumnSourceAndDestination(lookup_keys, key.lookup_column, result.key_columns[i]);
        fills.push_back({&result.key_columns[i], checked_source(base_keys, key.base_column),
                         checked_source(lookup_keys, key.lookup_column)});
    }
    for (std::size_t i = 0; i < lookup_column_indices.size(); ++i) {
        FastGetters::FlexibleColumnSourceAndDestination(value_lookup_table, lookup_column_indices[i],
                                                        result.lookup_columns[i]);
        fills.push_back({&result.lookup_columns[i], std::nullopt,
                         checked_source(value_lookup_table, lookup_column_indices[i])});
    }

    // Stage 3: every partition fills its own rows with typed loops: first the rows its base rows
    // give, then (full outer joins) the leftover rows of its part of the map. The work goes block
    // by block, every column over one block before the next, so that a block's matches are read
    // from memory once.
    const std::uint32_t *map_rows = row_map.rows();
    std::vector<FastGetters::FlexibleColumnDestination> destinations;
    for (const OutputFill &fill : fills) destinations.emplace_back(*fill.column);
    run_partition_tasks(P, *env, [&](std::uint32_t i) {
        if (rows == 0) return;
        const auto [begin, end] = get_partition(i, P, n);
        std::uint64_t block_cursor = base_offsets[i];
        for (std::uint64_t block = begin; block < end; block += FILL_BLOCK) {
            const std::uint64_t block_end = std::min(end, block + FILL_BLOCK);
            std::uint64_t next_cursor = block_cursor;
            for (std::size_t f = 0; f < fills.size(); ++f) {
                const OutputFill &fill = fills[f];
                const FastGetters::FlexibleColumnDestination &destination = destinations[f];
                // Base-driven rows: the base row's cell repeated once per match (once when it
                // matches nothing and the join keeps it), or the matched lookup rows' cells (null
                // when none).
                std::uint64_t cursor = block_cursor;
                if (fill.base_source) {
                    dispatch_cell_copy(fill.base_source->kind, destination.kind,
                                       [&]<class Src, class Dst>(std::type_identity<Src>, std::type_identity<Dst>) {
                        const void *cells = fill.base_source->cells;
                        Dst *out = static_cast<Dst *>(destination.cells);
                        for (std::uint64_t p = block; p < block_end; ++p) {
                            const std::uint32_t matched = matches[p].count;
                            const std::uint32_t k = matched ? matched : (Helper::keeps_unmatched_base ? 1 : 0);
                            if (k == 0) continue;
                            const Dst value =
                                widen_cell<Src, Dst>(load_cell<Src>(cells, base.row(static_cast<std::uint32_t>(p))));
                            for (std::uint32_t j = 0; j < k; ++j) out[cursor + j] = value;
                            cursor += k;
                        }
                    });
                } else {
                    dispatch_cell_copy(fill.lookup_source->kind, destination.kind,
                                       [&]<class Src, class Dst>(std::type_identity<Src>, std::type_identity<Dst>) {
                        const void *cells = fill.lookup_source->cells;
                        Dst *out = static_cast<Dst *>(destination.cells);
                        for (std::uint64_t p = block; p < block_end; ++p) {
                            // The cell of a single match ahead (or the run of several matches).
                            if (p + PREFETCH_DISTANCE < block_end) {
                                const JoinRef ahead = matches[p + PREFETCH_DISTANCE];
                                if (ahead.count == 1)
                                    __builtin_prefetch(static_cast<const Src *>(cells) + ahead.first);
                                else if (ahead.count > 1)
                                    __builtin_prefetch(map_rows + ahead.first);
                            }
                            const JoinRef ref = matches[p];
                            if (ref.count == 0) {
                                if constexpr (Helper::keeps_unmatched_base) out[cursor++] = null_cell<Dst>();
                                continue;
                            }
                            const std::uint32_t *rows_of_match = ref.rows(map_rows);
                            for (std::uint32_t j = 0; j < ref.count; ++j)
                                out[cursor + j] = widen_cell<Src, Dst>(load_cell<Src>(cells, rows_of_match[j]));
                            cursor += ref.count;
                        }
                    });
                }
                next_cursor = cursor;
            }
            block_cursor = next_cursor;
        }

        // Leftover rows (full outer joins): the entries of this partition's part of each walk range
        // that no base row matched, after all base-driven rows, block by block as well.
        if constexpr (Helper::keeps_unmatched_lookup) {
            std::uint64_t block_at = base_total + leftover_offsets[i];
            for (const auto &[first, last] : row_map.walk_ranges()) {
                const auto [wbegin, wend] = get_partition(i, P, last - first);
                for (std::uint64_t block = first + wbegin; block < first + wend; block += FILL_BLOCK) {
                    const std::uint64_t block_end = std::min<std::uint64_t>(first + wend, block + FILL_BLOCK);
                    auto each_leftover = [&](auto &&write) {
                        std::uint64_t at = block_at;
                        for (std::uint64_t e = block; e < block_end; ++e) {
                            const auto entry = static_cast<std::uint32_t>(e);
                            if (row_map.marked(entry)) continue;
                            const JoinRef ref = row_map.entry(entry);
                            write(ref, at);
                            at += ref.count;
                        }
                        return at;
                    };
                    std::uint64_t next_at = block_at;
                    for (std::size_t f = 0; f < fills.size(); ++f) {
                        const OutputFill &fill = fills[f];
                        const FastGetters::FlexibleColumnDestination &destination = destinations[f];
                        if (fill.lookup_source) {
                            dispatch_cell_copy(fill.lookup_source->kind, destination.kind,
                                               [&]<class Src, class Dst>(std::type_identity<Src>, std::type_identity<Dst>) {
                                const void *cells = fill.lookup_source->cells;
                                Dst *out = static_cast<Dst *>(destination.cells);
                                next_at = each_leftover([&](const JoinRef &ref, std::uint64_t at) {
                                    const std::uint32_t *rows_of_entry = ref.rows(map_rows);
                                    for (std::uint32_t j = 0; j < ref.count; ++j)
                                        out[at + j] = widen_cell<Src, Dst>(load_cell<Src>(cells, rows_of_entry[j]));
                                });
                            });
                        } else {
                            dispatch_storage_kind(destination.kind, [&]<class Dst>(std::type_identity<Dst>) {
                                Dst *out = static_cast<Dst *>(destination.cells);
                                next_at = each_leftover([&](const JoinRef &ref, std::uint64_t at) {
                                    for (std::uint32_t j = 0; j < ref.count; ++j) out[at + j] = null_cell<Dst>();
                                });
                            });
                        }
                    }
                    block_at = next_at;
                }
            }
        }
    });
    return result;
}

template <class Helper>
JoinColumnsResult join_no_right_with_inferred_containers(const TableBase &base, const WorkingSet *base_working_set,
                                                         const TableBase &lookup, const WorkingSet *lookup_working_set,
                                                         const JoinKeys &keys, const std::vector<Name> &columns,
                                                         const Env *env) {
    VANTREL_ASSERT(env);
    // A double cell has no backing integer: such keys would all read alike and pair every row with
    // every row. They are refused.
    for (const auto &[key, name] : keys) {
        if (base.column_type(key.base_column).is_double())
            throw VantrelError("Cannot join on double column " + quoted(base.column_name(key.base_column)));
        if (lookup.column_type(key.lookup_column).is_double())
            throw VantrelError("Cannot join on double column " + quoted(lookup.column_name(key.lookup_column)));
    }
    const KeyTables key_tables = make_key_tables(base, base_working_set, lookup, lookup_working_set, keys, env);
    std::vector<LookupKey> lookup_keys;
    for (const auto &key : *key_tables.keys) lookup_keys.push_back(key.first);
    const LookupRows lookup_rows{lookup_working_set,
                                 lookup_working_set ? lookup_working_set->size() : lookup.row_count()};
    constexpr bool marks = Helper::keeps_unmatched_lookup;

    auto resolve = [&](std::vector<unsigned> &base_indices, std::vector<unsigned> &lookup_indices) {
        for (const Name &name : columns) {
            const std::optional<unsigned> in_base = find_column(base, name);
            const std::optional<unsigned> in_lookup = find_column(lookup, name);
            if (in_base && in_lookup)
                throw VantrelError("Specified column " + quoted(name) +
                                   " is ambiguous because it exists in both left and right table of join.");
            for (const auto &key : keys)
                if (key.second == name)
                    throw VantrelError("Specified column " + quoted(name) + " names a column specified as an output key.");
            if (in_base)
                base_indices.push_back(*in_base);
            else if (in_lookup)
                lookup_indices.push_back(*in_lookup);
            else
                throw VantrelError("Specified column " + quoted(name) + " does not name a column in base or lookup table.");
        }
    };
    auto run = [&](auto row_map) {
        std::vector<unsigned> base_indices, lookup_indices;
        resolve(base_indices, lookup_indices);
        return JoinWorker<Helper, decltype(row_map)>::get_lookup_columns(base, lookup, std::move(row_map), base_indices,
                                                                       lookup_indices, *key_tables.keys,
                                                                       base_working_set, env, key_tables);
    };
    if (lookup_keys.size() == 1 && key_tables.base_key_table->column_type(lookup_keys[0].base_column).is_integer())
        return run(HybridRowMap(*key_tables.base_key_table, *key_tables.lookup_key_table, lookup_keys[0], lookup_rows,
                                marks, *env));
    return run(RowHashMap(*key_tables.base_key_table, *key_tables.lookup_key_table, lookup_keys, lookup_rows, marks,
                          *env));
}

} // namespace

RawTable join(const TableBase &left, const WorkingSet *left_working_set, const TableBase &right,
              const WorkingSet *right_working_set, LookupSummary, LookupSummary,
              std::vector<std::pair<LookupKey, Name>> keys, std::vector<Name> columns,
              bool include_other_left_columns, bool include_other_right_columns, JoinType type, const Env *env) {
    TimerGuard timer;
    if (include_other_left_columns || include_other_right_columns) {
        std::set<Name> key_names;
        for (const auto &key : keys) {
            key_names.insert(left.column_name(key.first.base_column));
            key_names.insert(right.column_name(key.first.lookup_column));
        }
        auto include = [&](const TableBase &table) {
            for (unsigned c = 0; c < table.column_count(); ++c)
                if (!key_names.count(table.column_name(c))) columns.push_back(table.column_name(c));
        };
        if (include_other_left_columns) include(left);
        if (include_other_right_columns) include(right);
    }
    if (type == JoinType::RightOuter)
        for (auto &key : keys) std::swap(key.first.base_column, key.first.lookup_column);

    JoinColumnsResult result;
    switch (type) {
    case JoinType::LeftOuter:
        result = join_no_right_with_inferred_containers<LeftJoinHelper>(left, left_working_set, right,
                                                                         right_working_set, keys, columns, env);
        break;
    case JoinType::RightOuter:
        result = join_no_right_with_inferred_containers<LeftJoinHelper>(right, right_working_set, left,
                                                                         left_working_set, keys, columns, env);
        break;
    case JoinType::Inner:
        result = join_no_right_with_inferred_containers<InnerJoinHelper>(left, left_working_set, right,
                                                                          right_working_set, keys, columns, env);
        break;
    case JoinType::Outer:
        result = join_no_right_with_inferred_containers<OuterJoinHelper>(left, left_working_set, right,
                                                                          right_working_set, keys, columns, env);
        break;
    default: throw VantrelError("Unrecognized join type specified.");
    }

    const bool right_outer = type == JoinType::RightOuter;
    std::vector<RawColumn> out;
    out.reserve(result.key_columns.size() + result.base_columns.size() + result.lookup_columns.size());
    for (RawColumn &c : result.key_columns) out.push_back(std::move(c));
    for (RawColumn &c : right_outer ? result.lookup_columns : result.base_columns) out.push_back(std::move(c));
    for (RawColumn &c : right_outer ? result.base_columns : result.lookup_columns) out.push_back(std::move(c));
    RawTable table((right_outer ? right : left).table_properties(), std::move(out));
    timer.stop("Join completed.");
    return table;
}

} // namespace Vantrel::Table
