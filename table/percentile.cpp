#include "table/percentile.hpp"

#include "table/arranger.hpp"
#include "table/cell_dispatch.hpp"
#include "table/parallel_accumulate.hpp"
#include "table/radix_select.hpp"
#include "table/raw_column.hpp"

#include "common/vantrel_error.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace Vantrel::Table {

namespace {

constexpr double NEGATIVE_INFINITY = -std::numeric_limits<double>::infinity();
constexpr double QUIET_NAN = std::numeric_limits<double>::quiet_NaN();
// How close a rank must come to a whole number to count as one.
constexpr double RANK_TOLERANCE = 1e-11;

template <class T>
T load(const T *values, std::uint32_t row) {
    T v;
    std::memcpy(&v, values + row, sizeof v);
    return v;
}

// lower + (upper - lower) x frac, the difference taken without overflow (upper >= lower).
template <class T>
double interpolate(T lower, T upper, double frac) {
    double difference;
    if constexpr (std::is_floating_point_v<T>) {
        difference = upper - lower;
    } else {
        using U = std::make_unsigned_t<T>;
        difference = static_cast<double>(static_cast<U>(static_cast<U>(upper) - static_cast<U>(lower)));
    }
    return static_cast<double>(lower) + difference * frac;
}

// The positions (0-based) the selecting implementation needs among n values. With h the rank
// (n - 1) x percent / 100 + 1 and a = floor(h + 1e-11): the value at rank a, and when h lies
// measurably above a, also the one at rank a + 1 to interpolate towards. (Taking the position
// from floor(h) instead would pick the rank below a whenever rounding leaves h a hair under a
// whole number: 1,001 values at 33.3 percent would give the 333rd value, not the 334th.)
struct Ranks {
    std::uint64_t lo;
    double frac;
    bool upper;
};

Ranks ranks_of(std::uint64_t n, double percent) {
    const double h_rank = static_cast<double>(n - 1) * (percent / 100.0) + 1.0;
    const double a = std::trunc(h_rank + RANK_TOLERANCE);
    const double frac = h_rank - a;
    const auto rank = std::min<std::uint64_t>(std::max(static_cast<std::uint64_t>(a), std::uint64_t(1)), n);
    return {rank - 1, frac, frac >= RANK_TOLERANCE && rank < n};
}

template <class T>
double radix_percentile(const T *values, const std::uint32_t *rows, std::uint32_t count, double percent,
                        bool nullable, bool unknowable, const Env &env) {
    RadixSelector<T> selector(values, rows, count, nullable, unknowable, env);
    selector.scan();
    if (selector.unknown()) return QUIET_NAN;
    const std::uint64_t n = selector.value_count();
    if (n == 0) return NEGATIVE_INFINITY;
    const Ranks r = ranks_of(n, percent);
    const auto [lower_key, upper_key] = selector.select(r.lo, r.upper);
    const T lower = OrderKey<T>::value(lower_key);
    if (!r.upper) return static_cast<double>(lower);
    return interpolate(lower, OrderKey<T>::value(upper_key), r.frac);
}

} // namespace

template <class T>
double sort_percentile(const T *values, std::uint32_t *rows, std::uint32_t count, double percent, bool nullable,
                       bool unknowable, const Env &env) {
    if (count >= PARALLEL_ROWS_THRESHOLD) return radix_percentile(values, rows, count, percent, nullable, unknowable, env);
    VANTREL_ASSERT(rows != nullptr);
    // The rows of values to the front; a null row is left out, an unknown one ends the call.
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const CellRole role = cell_role(load(values, rows[i]), nullable, unknowable);
        if (role == CellRole::unknown) return QUIET_NAN;
        if (role == CellRole::value) std::swap(rows[n++], rows[i]);
    }
    if (n == 0) return NEGATIVE_INFINITY;
    const Ranks r = ranks_of(n, percent);
    auto less = [values](std::uint32_t a, std::uint32_t b) { return load(values, a) < load(values, b); };
    std::nth_element(rows, rows + r.lo, rows + n, less);
    const T lower = load(values, rows[r.lo]);
    if (!r.upper) return static_cast<double>(lower);
    // A one-element partial sort: the smallest value after position lo.
    std::uint32_t *next = std::min_element(rows + r.lo + 1, rows + n, less);
    std::swap(rows[r.lo + 1], *next);
    return interpolate(lower, load(values, rows[r.lo + 1]), r.frac);
}

template <class T>
double counting_percentile(const std::uint32_t *rows, const T *values, std::uint32_t count, double percent,
                           bool nullable, bool unknowable, const Env &env) {
    static_assert(std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::uint16_t>);
    constexpr std::size_t SLOTS = std::size_t(1) << (8 * sizeof(T));
    using Counters = std::vector<std::uint32_t>;
    Counters counters;
    parallel_accumulate<Counters, Counters>(
        counters, count, env, [](Counters &c) { c.assign(SLOTS, 0); },
        [&](std::uint32_t first, std::uint32_t length, Counters &c) {
            for (std::uint32_t i = first; i < first + length; ++i) {
                const std::size_t slot = load(values, rows ? rows[i] : i);
                VANTREL_ASSERT(slot < c.size());
                ++c[slot];
            }
        },
        [](Counters &out, std::vector<Counters> &states) {
            out = std::move(states[0]);
            for (std::size_t s = 1; s < states.size(); ++s)
                for (std::size_t v = 0; v < SLOTS; ++v) out[v] += states[s][v];
        });
    std::uint32_t n = count;
    if (nullable) {
        n -= counters[CellSentinels<T>::null];
        counters[CellSentinels<T>::null] = 0;
        if (n == 0) return NEGATIVE_INFINITY;
    }
    if (unknowable && counters[CellSentinels<T>::error] != 0) return QUIET_NAN;
    const double h_rank = static_cast<double>(n - 1) * (percent / 100.0) + 1.0;
    const auto f = static_cast<std::uint64_t>(h_rank + RANK_TOLERANCE);
    const double frac = h_rank - static_cast<double>(f);
    std::size_t ci = 0;
    std::uint64_t total = 0;
    for (;;) {
        VANTREL_ASSERT(ci < counters.size());
        total += counters[ci];
        if (total >= f) break;
        ++ci;
    }
    const std::size_t lower = ci;
    // A rank within the tolerance of a whole number is that number: no interpolation by a
    // negative hair.
    if (f == n || frac < RANK_TOLERANCE) return static_cast<double>(lower);
    while (total <= f) {
        ++ci;
        VANTREL_ASSERT(ci < counters.size());
        total += counters[ci];
    }
    const std::size_t upper = ci;
    return static_cast<double>(lower) + static_cast<double>(upper - lower) * frac;
}

template double counting_percentile<std::uint8_t>(const std::uint32_t *, const std::uint8_t *, std::uint32_t, double,
                                                  bool, bool, const Env &);
template double counting_percentile<std::uint16_t>(const std::uint32_t *, const std::uint16_t *, std::uint32_t, double,
                                                   bool, bool, const Env &);
template double sort_percentile<double>(const double *, std::uint32_t *, std::uint32_t, double, bool, bool, const Env &);
template double sort_percentile<std::int8_t>(const std::int8_t *, std::uint32_t *, std::uint32_t, double, bool, bool,
                                             const Env &);
template double sort_percentile<std::int16_t>(const std::int16_t *, std::uint32_t *, std::uint32_t, double, bool, bool,
                                              const Env &);
template double sort_percentile<std::int32_t>(const std::int32_t *, std::uint32_t *, std::uint32_t, double, bool, bool,
                                              const Env &);
template double sort_percentile<std::int64_t>(const std::int64_t *, std::uint32_t *, std::uint32_t, double, bool, bool,
                                              const Env &);
template double sort_percentile<std::uint8_t>(const std::uint8_t *, std::uint32_t *, std::uint32_t, double, bool, bool,
                                              const Env &);
template double sort_percentile<std::uint16_t>(const std::uint16_t *, std::uint32_t *, std::uint32_t, double, bool,
                                               bool, const Env &);
template double sort_percentile<std::uint32_t>(const std::uint32_t *, std::uint32_t *, std::uint32_t, double, bool,
                                               bool, const Env &);

double percentile(const void *values, std::uint32_t *rows, std::uint32_t count, const ColumnType &type, double percent,
                  const Env &env) {
    if (count == 0) return NEGATIVE_INFINITY;
    // A NaN percentage is outside the range too.
    if (!(percent >= 0.0 && percent <= 100.0)) return QUIET_NAN;
    const bool nullable = type.is_nullable();
    const bool unknowable = type.is_unknowable();
    const bool counting = !type.is_double() && !type.is_signed() && type.width() <= 2;
    env.logger.debug(counting ? "Using counting percentile implementation" : "Using sort-based percentile implementation");
    double result;
    if (counting) {
        if (type.width() == 1)
            result = counting_percentile(rows, static_cast<const std::uint8_t *>(values), count, percent, nullable,
                                         unknowable, env);
        else
            result = counting_percentile(rows, static_cast<const std::uint16_t *>(values), count, percent, nullable,
                                         unknowable, env);
    } else {
        // Selecting in a row array needs one: all rows stand for a null list. The radix selection
        // reads the cells in place.
        WorkingSet all_rows;
        if (!rows && count < PARALLEL_ROWS_THRESHOLD) {
            all_rows = WorkingSet::identity(count, env);
            rows = all_rows.data();
        }
        result = dispatch_cells(type, "Unreachable", [&]<class Cell>(std::type_identity<Cell>) {
            return sort_percentile(static_cast<const Cell *>(values), rows, count, percent, nullable, unknowable, env);
        });
    }
    if (type.is_fixed100()) result /= 100.0;
    return result;
}

double weighted_percentile(const void *values, const ColumnType &value_type, const void *weights,
                           const ColumnType &weight_type, const std::uint32_t *rows, std::uint32_t count,
                           double percent) {
    struct Entry {
        double value;
        double weight;
        std::uint32_t position;
    };
    std::vector<Entry> entries;
    bool unknown = false;
    dispatch_cells(value_type, "Unreachable", [&]<class V>(std::type_identity<V>) {
        dispatch_cells(weight_type, "Unreachable", [&]<class W>(std::type_identity<W>) {
            const auto *v_cells = static_cast<const V *>(values);
            const auto *w_cells = static_cast<const W *>(weights);
            entries.reserve(count);
            for (std::uint32_t p = 0; p < count; ++p) {
                const std::uint32_t row = rows ? rows[p] : p;
                const V v = load(v_cells, row);
                const W w = load(w_cells, row);
                const CellRole v_role = cell_role(v, value_type.is_nullable(), value_type.is_unknowable());
                const CellRole w_role = cell_role(w, weight_type.is_nullable(), weight_type.is_unknowable());
                if (v_role == CellRole::unknown || w_role == CellRole::unknown) {
                    unknown = true;
                    return;
                }
                if (v_role == CellRole::skipped || w_role == CellRole::skipped) continue;
                entries.push_back({static_cast<double>(v), static_cast<double>(w), p});
            }
        });
    });
    if (unknown) return QUIET_NAN;
    if (entries.empty()) return NEGATIVE_INFINITY;
    double total = 0.0;
    for (const Entry &e : entries) total += e.weight;
    // Equal values keep their row-list order, so the running sums never depend on the sort.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return a.value < b.value || (a.value == b.value && a.position < b.position);
    });
    const double target = total * percent / 100.0;
    double result = entries.back().value;
    double running = 0.0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        running += entries[i].weight;
        if (std::abs(target - running) < 1e-5) {
            result = i + 1 < entries.size() ? (entries[i].value + entries[i + 1].value) / 2.0 : entries[i].value;
            break;
        }
        if (running > target) {
            result = entries[i].value;
            break;
        }
    }
    if (value_type.is_fixed100()) result /= 100.0;
    return result;
}

namespace {

// The row of the longest run of equal keys: runs in ascending key order, rows of a run in
// position order; the first longest run wins. NO_ROW when no run is longer than one row.
std::uint32_t mode_position(const RawColumn &keys, const Env &env) {
    WorkingSetContainer positions(keys.row_count());
    const WorkingSetBreaks breaks =
        arrange_with_breaks(positions, {ArrangeRowIndirectionColumn{&keys, false, RollerBox()}}, env);
    std::size_t best = 0;
    std::uint32_t best_length = breaks[1] - breaks[0];
    for (std::size_t g = 1; g < breaks.break_count(); ++g) {
        const std::uint32_t length = breaks[g + 1] - breaks[g];
        if (length > best_length) {
            best = g;
            best_length = length;
        }
    }
    if (best_length < 2) return NO_ROW;
    return positions.working_set()[breaks[best]];
}

} // namespace

std::uint32_t mode_row(const void *values, const ColumnType &type, std::uint32_t column_rows,
                       const std::uint32_t *rows, std::uint32_t count, const Env &env) {
    if (count == 0) return NO_ROW;
    const std::uint32_t selected = rows ? count : column_rows;
    return dispatch_cells(type, "Unreachable", [&]<class Cell>(std::type_identity<Cell>) -> std::uint32_t {
        // The arranger's key column: the cells of the rows that hold values, in row-list order,
        // so that rows of equal cells, which the arranger puts in row order, come in row-list
        // order. Each key is the signed integer of the cell's width that orders as the cell
        // (unsigned cells with their top bit flipped: the arranger orders the two highest
        // unsigned values, the reserved codes of unsigned columns, below 0); doubles stay as they
        // are (the arranger takes minus zero as zero; a NaN never gets here).
        constexpr bool is_double = std::is_same_v<Cell, double>;
        using Key = typename std::conditional_t<is_double, std::type_identity<double>, std::make_signed<Cell>>::type;
        const auto *cells = static_cast<const Cell *>(values);
        std::vector<Key> keys;
        std::vector<std::uint32_t> kept;
        keys.reserve(selected);
        kept.reserve(selected);
        for (std::uint32_t p = 0; p < selected; ++p) {
            const std::uint32_t row = rows ? rows[p] : p;
            VANTREL_ASSERT(row < column_rows);
            const Cell v = load(cells, row);
            const CellRole role = cell_role(v, type.is_nullable(), type.is_unknowable());
            // The value of an unknown row makes the mode unknown.
            if (role == CellRole::unknown) return row;
            if (role != CellRole::value) continue;
            if constexpr (std::is_unsigned_v<Cell>)
                keys.push_back(static_cast<Key>(static_cast<Cell>(v ^ (Cell(1) << (8 * sizeof(Cell) - 1)))));
            else
                keys.push_back(v);
            kept.push_back(row);
        }
        if (kept.empty()) return NO_ROW;
        const ColumnType key_type(is_double ? TypeInterpretation::DOUBLE : TypeInterpretation::INTEGER,
                                  type.type_width(), TypeSignedness::SIGNED);
        const RawColumn key_column(Name(), key_type, static_cast<std::uint32_t>(keys.size()),
                                   static_cast<const void *>(keys.data()), HeadOwnership::KEEP_HEAD);
        const std::uint32_t position = mode_position(key_column, env);
        return position == NO_ROW ? NO_ROW : kept[position];
    });
}

} // namespace Vantrel::Table
