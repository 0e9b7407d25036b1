// The parallel pass of a lookup whose single exact key is unique in the lookup table. Every base
// key then matches at most one lookup row, so first, last and strict agree and no grouping of the
// base keys is needed: each base position reads its key, finds the one lookup position (or none,
// or unknown) through a table built from the lookup keys, and every value column gathers its cell
// from a small per-column array of the lookup values. The base positions are split into blocks
// that run in parallel; every cell written is the one the grouped road writes.
#include "table/lookup_internals.hpp"

#include "common/env.hpp"
#include "common/parallelism.hpp"

#include <boost/unordered/unordered_flat_map.hpp>

#include <algorithm>
#include <type_traits>

namespace Vantrel::Table {

// Codes per base key: a lookup position below lookup_count, lookup_count for no match,
// lookup_count + 1 for an unknown key.
struct UniqueKeyLookup {
    unsigned base_column = 0;
    std::uint32_t lookup_count = 0;
    bool string_key = false;
    // The numeric keys lie too far apart for a dense table.
    bool sparse_keys = false;

    // Numeric keys: a dense table over [min_key, min_key + dense.size()) when the keys lie close
    // together, else a hash map; the null key separately.
    std::int64_t min_key = 0;
    std::vector<std::uint32_t> dense;
    boost::unordered_flat_map<std::int64_t, std::uint32_t> sparse;
    std::uint32_t null_code = 0;

    // String keys: the code of every base string slot (string_slot: unknown 0, null 1, c + 2).
    std::vector<std::uint32_t> slot_codes;

    std::uint32_t no_match() const { return lookup_count; }
    std::uint32_t unknown() const { return lookup_count + 1; }
};

namespace {

// Blocks of base positions: the codes of one block stay in the first-level cache while every
// value column is written from them.
constexpr std::uint32_t BLOCK = 2048;
// Below this many base positions the pass runs as one task.
constexpr std::uint32_t PARALLEL_MIN_POSITIONS = 65536;

// The code of a numeric base key cell, read as the grouped road reads it: narrow sentinels
// become the 64-bit ones only when the column type admits nulls or unknowns.
template <class Cell, bool Replace, bool Dense>
struct NumericCoder {
    const UniqueKeyLookup &u;
    std::uint32_t operator()(Cell cell) const {
        std::int64_t k;
        if constexpr (Replace && sizeof(Cell) < 8) {
            if (cell == CellSentinels<Cell>::error) return u.unknown();
            if (cell == CellSentinels<Cell>::null) return u.null_code;
            k = static_cast<std::int64_t>(cell);
        } else {
            k = static_cast<std::int64_t>(cell);
            if constexpr (sizeof(Cell) == 8) {
                if (k == KEY_UNKNOWN) return u.unknown();
                if (k == KEY_NULL) return u.null_code;
            }
        }
        if constexpr (Dense) {
            const std::uint64_t d = static_cast<std::uint64_t>(k) - static_cast<std::uint64_t>(u.min_key);
            return d < u.dense.size() ? u.dense[static_cast<std::size_t>(d)] : u.no_match();
        } else {
            auto it = u.sparse.find(k);
            return it == u.sparse.end() ? u.no_match() : it->second;
        }
    }
};

template <class Cell>
struct StringCoder {
    const UniqueKeyLookup &u;
    std::uint32_t operator()(Cell cell) const {
        const std::uint64_t slot = string_slot(cell);
        return slot < u.slot_codes.size() ? u.slot_codes[static_cast<std::size_t>(slot)] : u.no_match();
    }
};

// One value column's gather array: the lookup cells by lookup position, then the null code
// and the unknown code of the column.
struct GatherColumn {
    unsigned width;
    std::vector<std::uint64_t> storage;
    void *cells;
};

} // namespace

std::optional<std::shared_ptr<UniqueKeyLookup>> find_unique_lookup_keys(const TableBase &base_table,
                                                                        const TableBase &lookup_table,
                                                                        const WorkingSet *lookup_ws,
                                                                        const LookupKey &key) {
    auto u = std::make_shared<UniqueKeyLookup>();
    const std::uint32_t m = lookup_ws ? lookup_ws->size() : lookup_table.row_count();
    // Positions and the two extra codes must stay below the no-destination marks.
    if (m >= NO_DESTINATION - 2) return std::nullopt;
    u->lookup_count = m;
    u->base_column = key.base_column;
    const ColumnType lookup_type = lookup_table.column_type(key.lookup_column);
    const void *head = lookup_table.column_head(key.lookup_column);
    VANTREL_ASSERT(head || lookup_table.row_count() == 0);
    const DynamicReader reader{make_type_info(lookup_type), head, nullptr, 0};
    auto row_of = [&](std::uint32_t i) { return lookup_ws ? (*lookup_ws)[i] : i; };

    if (lookup_type.is_string()) {
        u->string_key = true;
        const std::vector<std::uint32_t> translation =
            make_dense_string_map(lookup_table.string_table(key.lookup_column), base_table.string_table(key.base_column));
        u->slot_codes.assign(std::size_t(base_table.string_table(key.base_column).string_count()) + 3, u->no_match());
        u->slot_codes[0] = u->unknown();
        for (std::uint32_t i = 0; i < m; ++i) {
            const std::int64_t code = reader.get(row_of(i));
            std::uint64_t slot;
            if (code == KEY_UNKNOWN) continue;
            if (code == KEY_NULL) {
                slot = 1;
            } else {
                if (static_cast<std::uint64_t>(code) >= translation.size()) continue;
                const std::uint32_t t = translation[static_cast<std::size_t>(code)];
                if (t == NO_POSITION) continue;
                slot = std::uint64_t(t) + 2;
            }
            if (slot >= u->slot_codes.size()) continue;
            std::uint32_t &entry = u->slot_codes[static_cast<std::size_t>(slot)];
            if (entry != u->no_match()) return std::nullopt;
            entry = i;
        }
        return u;
    }

    u->null_code = u->no_match();
    std::vector<std::pair<std::int64_t, std::uint32_t>> pairs;
    pairs.reserve(m);
    for (std::uint32_t i = 0; i < m; ++i) {
        const std::int64_t code = reader.get(row_of(i));
        if (code == KEY_UNKNOWN) continue;
        if (code == KEY_NULL) {
            if (u->null_code != u->no_match()) return std::nullopt;
            u->null_code = i;
            continue;
        }
        pairs.emplace_back(code, i);
    }
    std::sort(pairs.begin(), pairs.end());
    for (std::size_t i = 1; i < pairs.size(); ++i)
        if (pairs[i].first == pairs[i - 1].first) return std::nullopt;
    if (!pairs.empty()) {
        const std::uint64_t span =
            static_cast<std::uint64_t>(pairs.back().first) - static_cast<std::uint64_t>(pairs.front().first);
        // A dense table when it costs at most a few slots per key.
        if (span < std::max<std::uint64_t>(65536, 8 * std::uint64_t(pairs.size()))) {
            u->min_key = pairs.front().first;
            u->dense.assign(static_cast<std::size_t>(span) + 1, u->no_match());
            for (const auto &[k, i] : pairs)
                u->dense[static_cast<std::size_t>(static_cast<std::uint64_t>(k) - static_cast<std::uint64_t>(u->min_key))] = i;
        } else {
            u->sparse_keys = true;
            u->sparse.reserve(pairs.size());
            for (const auto &[k, i] : pairs) u->sparse.emplace(k, i);
        }
    } else {
        u->dense.clear(); // every key misses: an empty dense table
    }
    return u;
}

void write_unique_key_lookup(const UniqueKeyLookup &u, const TableBase &base_table, const WorkingSet *base_ws,
                             const TableBase &lookup_table, const WorkingSet *lookup_ws,
                             const std::vector<unsigned int> &value_columns, std::vector<RawColumn> &outputs,
                             const Env *env) {
    ScopedLabelTimer timer("Wrote lookup columns for unique keys.");
    const std::uint32_t m = u.lookup_count;
    std::vector<GatherColumn> gathers;
    for (std::size_t c = 0; c < value_columns.size(); ++c) {
        const unsigned column = value_columns[c];
        const ColumnType type = lookup_table.column_type(column);
        GatherColumn g{type.width(), std::vector<std::uint64_t>((std::size_t(m + 2) * type.width() + 7) / 8), nullptr};
        g.cells = g.storage.data();
        const void *source = lookup_table.column_head(column);
        VANTREL_ASSERT(source || lookup_table.row_count() == 0);
        dispatch_width(g.width, [&]<class Cell>(std::type_identity<Cell>) {
            auto *cells = static_cast<Cell *>(g.cells);
            for (std::uint32_t i = 0; i < m; ++i) cells[i] = load_cell<Cell>(source, lookup_ws ? (*lookup_ws)[i] : i);
            _column_set_null(type, &cells[m]);
            cells[m + 1] = static_cast<Cell>(unknown_cell_bits(type));
        });
        gathers.push_back(std::move(g));
    }
    std::vector<void *> targets;
    for (RawColumn &output : outputs) targets.push_back(output.row_count() ? output.writable_head() : nullptr);

    const std::uint32_t n = base_ws ? base_ws->size() : base_table.row_count();
    const std::uint32_t *rows = base_ws ? base_ws->data() : nullptr;
    std::uint32_t chunk_count = 1;
    if (env && n >= PARALLEL_MIN_POSITIONS)
        chunk_count = static_cast<std::uint32_t>(std::min<std::uint64_t>(4 * max_thread_count(*env), n / BLOCK + 1));
    // Chunks of whole blocks.
    const std::uint64_t blocks = (std::uint64_t(n) + BLOCK - 1) / BLOCK;
    const std::uint64_t blocks_per_chunk = (blocks + chunk_count - 1) / std::max<std::uint32_t>(chunk_count, 1);
    std::vector<std::uint8_t> unknown_seen(chunk_count, 0);

    auto run = [&](auto coder, const void *key_head, auto cell_tag, auto has_ws) {
        using KeyCell = typename decltype(cell_tag)::type;
        constexpr bool HasWS = decltype(has_ws)::value;
        TaskList tasks;
        for (std::uint32_t chunk = 0; chunk < chunk_count; ++chunk) {
            const std::uint64_t first = std::min<std::uint64_t>(chunk * blocks_per_chunk * BLOCK, n);
            const std::uint64_t last = std::min<std::uint64_t>((chunk + 1) * blocks_per_chunk * BLOCK, n);
            tasks.push_back([&, chunk, first, last] {
                std::uint32_t codes[BLOCK];
                bool unknown = false;
                if (gathers.size() == 1) {
                    // One value column: the code goes straight into the gather.
                    dispatch_width(gathers[0].width, [&]<class Cell>(std::type_identity<Cell>) {
                        const auto *values = static_cast<const Cell *>(gathers[0].cells);
                        auto *out = static_cast<Cell *>(targets[0]);
                        const std::uint32_t unknown_code = u.unknown();
                        for (std::uint64_t p = first; p < last; ++p) {
                            const std::uint32_t row = HasWS ? rows[p] : static_cast<std::uint32_t>(p);
                            const std::uint32_t code = coder(load_cell<KeyCell>(key_head, row));
                            unknown |= code == unknown_code;
                            out[row] = values[code];
                        }
                    });
                    unknown_seen[chunk] = unknown;
                    return;
                }
                for (std::uint64_t b = first; b < last; b += BLOCK) {
                    const std::uint32_t begin = static_cast<std::uint32_t>(b);
                    const std::uint32_t count = static_cast<std::uint32_t>(std::min<std::uint64_t>(BLOCK, last - b));
                    for (std::uint32_t k = 0; k < count; ++k) {
                        const std::uint32_t row = HasWS ? rows[begin + k] : begin + k;
                        const std::uint32_t code = coder(load_cell<KeyCell>(key_head, row));
                        unknown |= code == u.unknown();
                        codes[k] = code;
                    }
                    for (std::size_t c = 0; c < gathers.size(); ++c) {
                        dispatch_width(gathers[c].width, [&]<class Cell>(std::type_identity<Cell>) {
                            const auto *values = static_cast<const Cell *>(gathers[c].cells);
                            auto *out = static_cast<Cell *>(targets[c]);
                            if constexpr (HasWS) {
                                for (std::uint32_t k = 0; k < count; ++k) out[rows[begin + k]] = values[codes[k]];
                            } else {
                                Cell *block_out = out + begin;
                                for (std::uint32_t k = 0; k < count; ++k) block_out[k] = values[codes[k]];
                            }
                        });
                    }
                }
                unknown_seen[chunk] = unknown;
            });
        }
        if (env)
            run_in_parallel(tasks, *env);
        else
            for (Task &task : tasks) task();
    };

    const ColumnType key_type = base_table.column_type(u.base_column);
    const void *key_head = base_table.column_head(u.base_column);
    VANTREL_ASSERT(key_head || base_table.row_count() == 0);
    dispatch_bool(rows != nullptr, [&](auto has_ws) {
        if (u.string_key) {
            dispatch_string_cells(key_type, "Bad value!", [&]<class Cell>(std::type_identity<Cell> tag) {
                run(StringCoder<Cell>{u}, key_head, tag, has_ws);
            });
            return;
        }
        const bool replace = key_type.is_nullable() || key_type.is_unknowable();
        dispatch_integer_cells(key_type, "Bad value!", [&]<class Cell>(std::type_identity<Cell> tag) {
            dispatch_bool(replace, [&](auto replace_sentinels) {
                dispatch_bool(u.sparse_keys, [&](auto sparse) {
                    run(NumericCoder<Cell, decltype(replace_sentinels)::value, !decltype(sparse)::value>{u}, key_head,
                        tag, has_ws);
                });
            });
        });
    });
    // As the grouped road: every column receives the unknown code when some base key is unknown.
    if (std::find(unknown_seen.begin(), unknown_seen.end(), 1) != unknown_seen.end())
        for (RawColumn &output : outputs) output.set_has_errors();
}

} // namespace Vantrel::Table
