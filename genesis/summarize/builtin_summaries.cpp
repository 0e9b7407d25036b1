#include "genesis/summarize/builtin_summaries.hpp"

#include "common/parallelism.hpp"
#include "expressions/expression_walks.hpp"
#include "table/cell_dispatch.hpp"
#include "table/table_base.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace Vantrel::Genesis {

using Expressions::Expression;
using Table::CellSentinels;
using Table::ColumnType;
using Table::RawColumn;
using Table::TypeInterpretation;
using Table::TypeSignedness;
using Table::TypeWidth;

using int128 = __int128;

// ---------------------------------------------------------------------------------------------
// Recognition.

namespace {

ColumnType _int64_type() { return ColumnType(TypeInterpretation::INTEGER, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED); }
ColumnType _double_type() { return ColumnType(TypeInterpretation::DOUBLE, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED); }

bool _numeric(const ColumnType &t) {
    if (t.width() == 8 && !t.is_signed()) return false;
    return t.is_integer() || t.is_fixed100() || t.is_double();
}

// The name in the first value("<name>") call of the expression.
std::optional<std::string> _first_value_column(const Expression &e) {
    std::optional<std::string> found;
    Expressions::bfs(e, [&](const Expression &node) {
        const Expressions::FunctionCall *call = node.as_function_call();
        if (call && call->name() == "value" && call->argument_count() == 1)
            if (const Expressions::Literal *l = call->arguments()[0].as_literal();
                l && l->value().type() == Expressions::ExpressionValueType::EXPR_STRING) {
                found = l->value().string_value();
                return Expressions::BfsHowToProceed::STOP;
            }
        return Expressions::BfsHowToProceed::CONTINUE;
    });
    return found;
}

} // namespace

std::optional<BuiltinSummary>
recognise_builtin_summary(const Expression &expression, const Table::RawTable &table,
                          const std::function<Expression(const Expression &)> &simplified_forms) {
    const Expressions::ExprGen gen{Origin()};
    const std::optional<std::string> name = _first_value_column(expression);
    if (!name) {
        if (expression == simplified_forms(gen.make_function_call("count", {})))
            return BuiltinSummary{BuiltinKind::COUNT, nullptr, _int64_type().with_nulls().with_unknowns()};
        return std::nullopt;
    }
    const std::optional<unsigned> index = Table::find_column(table, Name(*name));
    if (!index) return std::nullopt;
    const RawColumn &column = table.column(*index);
    const ColumnType &t = column.type();
    if (!_numeric(t)) return std::nullopt;
    const Expression value = gen.make_function_call("value", {gen.make_string_literal(*name)});
    struct Form {
        const char *function;
        BuiltinKind kind;
    };
    for (const Form form : {Form{"sum", BuiltinKind::SUM}, Form{"min", BuiltinKind::MIN}, Form{"max", BuiltinKind::MAX},
                            Form{"average", BuiltinKind::AVERAGE}}) {
        if (expression != simplified_forms(gen.make_function_call(form.function, {value}))) continue;
        ColumnType result;
        switch (form.kind) {
        case BuiltinKind::SUM: result = t.with_nulls().widened(); break;
        case BuiltinKind::AVERAGE: result = _double_type(); break;
        default: result = t; break;
        }
        return BuiltinSummary{form.kind, &column, result.with_nulls().with_unknowns()};
    }
    if (!t.is_unknowable() &&
        expression == simplified_forms(gen.make_function_call(
                          "filter", {gen.make_function_call("count", {}), gen.make_function_call("notnull", {value})})))
        return BuiltinSummary{BuiltinKind::COUNT_VALUES, &column, _int64_type().with_nulls().with_unknowns()};
    return std::nullopt;
}

std::optional<std::pair<std::int64_t, std::int64_t>> indexed_dimension_bounds(const RawColumn &column) {
    const ColumnType &t = column.type();
    if (t.is_double() || (t.width() == 8 && !t.is_signed())) return std::nullopt;
    auto [lo, hi] = column.get_bounds();
    if (t.is_string()) {
        // The cells index the string table.
        lo = std::max<std::int64_t>(lo, 0);
        hi = std::min<std::int64_t>(hi, static_cast<std::int64_t>(column.string_table().string_count()) - 1);
        if (hi < lo) hi = lo;
    } else if (t.is_boolean()) {
        lo = std::max<std::int64_t>(lo, 0);
        hi = std::min<std::int64_t>(hi, 1);
        if (hi < lo) hi = lo;
    }
    if (hi < lo) return std::nullopt;
    return std::make_pair(lo, hi);
}

std::optional<std::uint64_t> indexed_group_count(const std::vector<const RawColumn *> &dimensions) {
    std::uint64_t product = 1;
    for (const RawColumn *c : dimensions) {
        const auto bounds = indexed_dimension_bounds(*c);
        if (!bounds) return std::nullopt;
        const unsigned __int128 factor = static_cast<unsigned __int128>(
                                             static_cast<int128>(bounds->second) - bounds->first) + 3;
        const unsigned __int128 p = static_cast<unsigned __int128>(product) * factor;
        product = p > std::numeric_limits<std::uint64_t>::max() ? std::numeric_limits<std::uint64_t>::max()
                                                                 : static_cast<std::uint64_t>(p);
    }
    return product;
}

// ---------------------------------------------------------------------------------------------
// Accumulators.

namespace {

template <class Cell>
inline Cell _load(const std::byte *head, std::size_t row) {
    Cell v;
    std::memcpy(&v, head + row * sizeof(Cell), sizeof(Cell));
    return v;
}

// What is folded for one summarised column.
struct ColumnPlan {
    const RawColumn *column = nullptr;
    bool sum = false;
    bool min = false;
    bool max = false;
    // 8-byte and unsigned 4-byte cells: a block's sum may leave 64 bits. It is kept in 64 bits
    // with an overflow test, and a block that overflows is folded again in 128 bits.
    bool wide = false;
    // The column may hold null or unknown cells (else every cell is a regular value).
    bool checks = false;
};

// Dense accumulators of one block over `size` groups (struct of arrays).
struct ColumnAccumulators {
    std::vector<std::uint32_t> count; // regular (neither null nor unknown) values; with checks only
    std::vector<std::uint8_t> error;  // with checks only
    std::vector<std::int64_t> isum;
    std::vector<int128> wsum; // wide sums of an exact block
    std::vector<double> dsum;
    std::vector<std::int64_t> imin, imax;
    std::vector<double> dmin, dmax;
};

struct Accumulators {
    std::uint32_t base = 0; // the first group
    std::uint32_t size = 0;
    std::vector<std::uint32_t> rows;
    std::vector<ColumnAccumulators> columns;
    // Wide sums in 128 bits.
    bool exact = false;
    // A 64-bit wide sum overflowed: the block must be folded again exactly.
    bool overflow = false;
};

void _allocate(Accumulators &a, const std::vector<ColumnPlan> &plans, std::uint32_t base, std::uint32_t size,
               bool exact) {
    a.base = base;
    a.size = size;
    a.exact = exact;
    a.overflow = false;
    // Every array ends in at least 64 unused bytes, so that arrays of blocks that other threads
    // fill never share a cache line with this block's counters.
    const std::size_t padded = std::size_t(size) + 64;
    a.rows.assign(padded, 0);
    a.columns.assign(plans.size(), ColumnAccumulators());
    for (std::size_t c = 0; c < plans.size(); ++c) {
        const ColumnPlan &p = plans[c];
        ColumnAccumulators &ca = a.columns[c];
        const bool is_double = p.column->type().is_double();
        if (p.checks) {
            ca.count.assign(padded, 0);
            ca.error.assign(padded, 0);
        }
        if (p.sum) {
            if (is_double) ca.dsum.assign(padded, 0.0);
            else if (p.wide && exact) ca.wsum.assign(padded, 0);
            else ca.isum.assign(padded, 0);
        }
        if (p.min) {
            if (is_double) ca.dmin.assign(padded, std::numeric_limits<double>::infinity());
            else ca.imin.assign(padded, std::numeric_limits<std::int64_t>::max());
        }
        if (p.max) {
            if (is_double) ca.dmax.assign(padded, -std::numeric_limits<double>::infinity());
            else ca.imax.assign(padded, std::numeric_limits<std::int64_t>::min());
        }
    }
}

// Wide sums moved to 128 bits.
void _make_exact(Accumulators &a, const std::vector<ColumnPlan> &plans) {
    if (a.exact) return;
    for (std::size_t c = 0; c < plans.size(); ++c) {
        ColumnAccumulators &ca = a.columns[c];
        if (!plans[c].wide || ca.isum.empty()) continue;
        ca.wsum.assign(ca.isum.begin(), ca.isum.end());
        ca.isum.clear();
    }
    a.exact = true;
}

constexpr std::uint32_t BATCH = 2048;

inline bool _is_regular(double v) { return v == v && v != -std::numeric_limits<double>::infinity(); }

// Adds an exact batch total into a 64-bit or 128-bit sum.
inline void _add_total(ColumnAccumulators &a, const ColumnPlan &plan, bool exact, std::uint32_t g, int128 total,
                       bool &overflow) {
    if (plan.wide && exact) {
        a.wsum[g] += total;
        return;
    }
    if (total < int128(std::numeric_limits<std::int64_t>::min()) || total > int128(std::numeric_limits<std::int64_t>::max()) ||
        __builtin_add_overflow(a.isum[g], static_cast<std::int64_t>(total), &a.isum[g]))
        overflow = true;
}

// Folds the cells of a batch of positions into the accumulators of their groups (codes[i] is the
// group of position first + i, relative to the accumulators' base).
template <class Cell, bool Indirect>
void _fold_batch(const ColumnPlan &plan, const std::byte *head, const std::uint32_t *ws, std::uint32_t first,
                 std::uint32_t n, const std::uint32_t *codes, ColumnAccumulators &a, bool exact, bool &overflow) {
    auto row = [&](std::uint32_t i) -> std::size_t { return Indirect ? ws[first + i] : std::size_t(first) + i; };
    if constexpr (std::is_same_v<Cell, double>) {
        double *sum = plan.sum ? a.dsum.data() : nullptr;
        if (plan.checks) {
            std::uint32_t *count = a.count.data();
            std::uint8_t *error = a.error.data();
            for (std::uint32_t i = 0; i < n; ++i) {
                const double v = _load<double>(head, row(i));
                const std::uint32_t g = codes[i];
                const bool regular = _is_regular(v);
                count[g] += regular;
                error[g] |= v != v;
                if (sum) sum[g] += regular ? v : 0.0;
            }
        } else if (sum) {
            for (std::uint32_t i = 0; i < n; ++i) sum[codes[i]] += _load<double>(head, row(i));
        }
        if (plan.min || plan.max) {
            double *mn = plan.min ? a.dmin.data() : nullptr;
            double *mx = plan.max ? a.dmax.data() : nullptr;
            for (std::uint32_t i = 0; i < n; ++i) {
                const double v = _load<double>(head, row(i));
                if (!_is_regular(v)) continue;
                const std::uint32_t g = codes[i];
                if (mn && v < mn[g]) mn[g] = v;
                if (mx && v > mx[g]) mx[g] = v;
            }
        }
    } else {
        constexpr Cell null_code = CellSentinels<Cell>::null;
        constexpr Cell error_code = CellSentinels<Cell>::error;
        auto fold = [&]<bool Check, int Mode>() {
            // Mode 0: 64-bit sums that cannot overflow; 1: 64-bit with the overflow test; 2: 128-bit.
            std::uint32_t *count = Check ? a.count.data() : nullptr;
            std::uint8_t *error = Check ? a.error.data() : nullptr;
            std::int64_t *isum = Mode < 2 ? a.isum.data() : nullptr;
            int128 *wsum = Mode == 2 ? a.wsum.data() : nullptr;
            bool over = false;
            for (std::uint32_t i = 0; i < n; ++i) {
                const Cell v = _load<Cell>(head, row(i));
                const std::uint32_t g = codes[i];
                std::int64_t x = static_cast<std::int64_t>(v);
                if constexpr (Check) {
                    const bool unknown = v == error_code;
                    const bool regular = !unknown && v != null_code;
                    count[g] += regular;
                    error[g] |= unknown;
                    x = regular ? x : 0;
                }
                if constexpr (Mode == 0) isum[g] += x;
                else if constexpr (Mode == 1) over |= __builtin_add_overflow(isum[g], x, &isum[g]);
                else wsum[g] += x;
            }
            overflow |= over;
        };
        auto with_mode = [&]<bool Check>() {
            if (!plan.sum) {
                if constexpr (Check) {
                    std::uint32_t *count = a.count.data();
                    std::uint8_t *error = a.error.data();
                    for (std::uint32_t i = 0; i < n; ++i) {
                        const Cell v = _load<Cell>(head, row(i));
                        count[codes[i]] += v != error_code && v != null_code;
                        error[codes[i]] |= v == error_code;
                    }
                }
            } else if (!plan.wide) fold.template operator()<Check, 0>();
            else if (!exact) fold.template operator()<Check, 1>();
            else fold.template operator()<Check, 2>();
        };
        if (plan.checks) with_mode.template operator()<true>();
        else with_mode.template operator()<false>();
        if (plan.min || plan.max) {
            std::int64_t *mn = plan.min ? a.imin.data() : nullptr;
            std::int64_t *mx = plan.max ? a.imax.data() : nullptr;
            for (std::uint32_t i = 0; i < n; ++i) {
                const Cell v = _load<Cell>(head, row(i));
                if (plan.checks && (v == null_code || v == error_code)) continue;
                const std::uint32_t g = codes[i];
                const std::int64_t x = static_cast<std::int64_t>(v);
                if (mn && x < mn[g]) mn[g] = x;
                if (mx && x > mx[g]) mx[g] = x;
            }
        }
    }
}

// Folds a batch of positions that all belong to group g: reductions in registers, then one update.
template <class Cell, bool Indirect>
void _fold_uniform(const ColumnPlan &plan, const std::byte *head, const std::uint32_t *ws, std::uint32_t first,
                   std::uint32_t n, std::uint32_t g, ColumnAccumulators &a, bool exact, bool &overflow) {
    auto row = [&](std::uint32_t i) -> std::size_t { return Indirect ? ws[first + i] : std::size_t(first) + i; };
    if constexpr (std::is_same_v<Cell, double>) {
        // Four lanes, combined in a fixed order.
        double s[4] = {0, 0, 0, 0};
        double lo = std::numeric_limits<double>::infinity(), hi = -std::numeric_limits<double>::infinity();
        std::uint32_t count = 0;
        bool error = false;
        auto run = [&]<bool Check, bool MinMax>() {
            for (std::uint32_t i = 0; i < n; i += 4) {
                for (std::uint32_t j = 0; j < 4 && i + j < n; ++j) {
                    const double v = _load<double>(head, row(i + j));
                    bool regular = true;
                    if constexpr (Check) {
                        regular = _is_regular(v);
                        count += regular;
                        error |= v != v;
                    }
                    s[j] += regular ? v : 0.0;
                    if constexpr (MinMax) {
                        lo = regular && v < lo ? v : lo;
                        hi = regular && v > hi ? v : hi;
                    }
                }
            }
        };
        const bool minmax = plan.min || plan.max;
        if (plan.checks) {
            if (minmax) run.template operator()<true, true>();
            else run.template operator()<true, false>();
        } else {
            if (minmax) run.template operator()<false, true>();
            else run.template operator()<false, false>();
        }
        if (plan.checks) {
            a.count[g] += count;
            a.error[g] |= error;
        }
        if (plan.sum) a.dsum[g] += (s[0] + s[1]) + (s[2] + s[3]);
        if (plan.min) a.dmin[g] = std::min(a.dmin[g], lo);
        if (plan.max) a.dmax[g] = std::max(a.dmax[g], hi);
    } else {
        constexpr Cell null_code = CellSentinels<Cell>::null;
        constexpr Cell error_code = CellSentinels<Cell>::error;
        // Exact sums of the high and low 32-bit halves (no overflow within a batch).
        std::int64_t high = 0;
        std::uint64_t low = 0;
        std::int64_t lo = std::numeric_limits<std::int64_t>::max(), hi = std::numeric_limits<std::int64_t>::min();
        std::uint32_t count = 0;
        std::uint32_t errors = 0;
        auto run = [&]<bool Check, bool MinMax>() {
            for (std::uint32_t i = 0; i < n; ++i) {
                const Cell v = _load<Cell>(head, row(i));
                std::int64_t x = static_cast<std::int64_t>(v);
                bool regular = true;
                if constexpr (Check) {
                    const bool unknown = v == error_code;
                    regular = !unknown && v != null_code;
                    x = regular ? x : 0;
                    count += regular;
                    errors += unknown;
                }
                if constexpr (sizeof(Cell) == 8 || (sizeof(Cell) == 4 && std::is_unsigned_v<Cell>)) {
                    high += x >> 32;
                    low += static_cast<std::uint32_t>(x);
                } else {
                    high += x; // narrow cells: no overflow within a batch
                }
                if constexpr (MinMax) {
                    lo = regular && x < lo ? x : lo;
                    hi = regular && x > hi ? x : hi;
                }
            }
        };
        const bool minmax = plan.min || plan.max;
        if (plan.checks) {
            if (minmax) run.template operator()<true, true>();
            else run.template operator()<true, false>();
        } else {
            if (minmax) run.template operator()<false, true>();
            else run.template operator()<false, false>();
        }
        if (plan.checks) {
            a.count[g] += count;
            a.error[g] |= errors != 0;
        }
        if (plan.sum) {
            const int128 total = (sizeof(Cell) == 8 || (sizeof(Cell) == 4 && std::is_unsigned_v<Cell>))
                                     ? (int128(high) << 32) + int128(low)
                                     : int128(high);
            _add_total(a, plan, exact, g, total, overflow);
        }
        if (plan.min) a.imin[g] = std::min(a.imin[g], lo);
        if (plan.max) a.imax[g] = std::max(a.imax[g], hi);
    }
}

template <bool Indirect>
void _fold_columns(const std::vector<ColumnPlan> &plans, const std::uint32_t *ws, std::uint32_t first, std::uint32_t n,
                   const std::uint32_t *codes, std::uint32_t uniform_group, Accumulators &a) {
    for (std::size_t c = 0; c < plans.size(); ++c) {
        const ColumnPlan &plan = plans[c];
        const auto *head = static_cast<const std::byte *>(plan.column->head());
        Table::dispatch_cells(plan.column->type(), "unsigned 8-byte cells", [&](auto tag) {
            using Cell = typename decltype(tag)::type;
            if (codes) _fold_batch<Cell, Indirect>(plan, head, ws, first, n, codes, a.columns[c], a.exact, a.overflow);
            else _fold_uniform<Cell, Indirect>(plan, head, ws, first, n, uniform_group, a.columns[c], a.exact, a.overflow);
        });
    }
}

// A batch of positions into the accumulators: by their codes, or all into `uniform_group` when
// codes is null.
void _fold(const std::vector<ColumnPlan> &plans, const std::uint32_t *ws, std::uint32_t first, std::uint32_t n,
           const std::uint32_t *codes, std::uint32_t uniform_group, Accumulators &a, bool rows_counted = false) {
    if (rows_counted) {
    } else if (codes) {
        std::uint32_t *rows = a.rows.data();
        for (std::uint32_t i = 0; i < n; ++i) rows[codes[i]] += 1;
    } else {
        a.rows[uniform_group] += n;
    }
    if (ws) _fold_columns<true>(plans, ws, first, n, codes, uniform_group, a);
    else _fold_columns<false>(plans, ws, first, n, codes, uniform_group, a);
}

// Adds block `from` (local group l is group from.base + l) into `into` (group g at g - into.base,
// exact); called for blocks in block order, so sums of doubles add in block order.
void _merge(const std::vector<ColumnPlan> &plans, const Accumulators &from, Accumulators &into, std::uint32_t first,
            std::uint32_t end) {
    VANTREL_ASSERT(into.exact);
    const std::uint32_t shift = from.base - into.base;
    for (std::uint32_t l = first; l < end; ++l) into.rows[l + shift] += from.rows[l];
    for (std::size_t c = 0; c < plans.size(); ++c) {
        const ColumnAccumulators &f = from.columns[c];
        ColumnAccumulators &t = into.columns[c];
        if (plans[c].checks)
            for (std::uint32_t l = first; l < end; ++l) {
                t.count[l + shift] += f.count[l];
                t.error[l + shift] |= f.error[l];
            }
        if (!f.dsum.empty())
            for (std::uint32_t l = first; l < end; ++l) t.dsum[l + shift] += f.dsum[l];
        if (plans[c].sum && !plans[c].column->type().is_double()) {
            if (!plans[c].wide)
                for (std::uint32_t l = first; l < end; ++l) t.isum[l + shift] += f.isum[l];
            else if (from.exact)
                for (std::uint32_t l = first; l < end; ++l) t.wsum[l + shift] += f.wsum[l];
            else
                for (std::uint32_t l = first; l < end; ++l) t.wsum[l + shift] += f.isum[l];
        }
        for (std::uint32_t l = first; l < end; ++l) {
            const std::uint32_t g = l + shift;
            if (!f.imin.empty()) t.imin[g] = std::min(t.imin[g], f.imin[l]);
            if (!f.imax.empty()) t.imax[g] = std::max(t.imax[g], f.imax[l]);
            if (!f.dmin.empty()) t.dmin[g] = std::min(t.dmin[g], f.dmin[l]);
            if (!f.dmax.empty()) t.dmax[g] = std::max(t.dmax[g], f.dmax[l]);
        }
    }
}

std::size_t _bytes_per_group(const std::vector<ColumnPlan> &plans) {
    std::size_t bytes = 4;
    for (const ColumnPlan &p : plans) bytes += 5 + (p.sum ? (p.wide ? 16 : 8) : 0) + (p.min ? 8 : 0) + (p.max ? 8 : 0);
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// Results.

// Writes the value of summary s for output row i from group g of the final accumulators.
struct Writer {
    const BuiltinSummary &summary;
    const ColumnPlan *plan;
    const ColumnAccumulators *acc;
    const Accumulators &all;

    template <class Out>
    static void put(RawColumn &out, std::uint32_t i, Out v) {
        std::memcpy(static_cast<std::byte *>(out.writable_head()) + std::size_t(i) * sizeof(Out), &v, sizeof(Out));
    }

    void write(RawColumn &out, std::uint32_t i, std::uint32_t g) const {
        const ColumnType &rt = out.type();
        if (summary.kind == BuiltinKind::COUNT) {
            put<std::int64_t>(out, i, all.rows[g]);
            return;
        }
        const ColumnType &in = plan->column->type();
        const bool is_double = in.is_double();
        const bool error = plan->checks && acc->error[g];
        const std::uint64_t count = plan->checks ? acc->count[g] : all.rows[g];
        if (summary.kind == BuiltinKind::COUNT_VALUES) {
            put<std::int64_t>(out, i, static_cast<std::int64_t>(count));
            return;
        }
        if (error) {
            if (rt.is_double()) put<double>(out, i, CellSentinels<double>::error);
            else _set_unknown(out, i);
            return;
        }
        if (count == 0) {
            Table::_column_set_null(rt, static_cast<std::byte *>(out.writable_head()) + std::size_t(i) * rt.width());
            return;
        }
        switch (summary.kind) {
        case BuiltinKind::SUM:
            if (is_double) put<double>(out, i, acc->dsum[g]);
            else _put_int(out, i, acc->wsum.empty() ? int128(acc->isum[g]) : acc->wsum[g]);
            return;
        case BuiltinKind::AVERAGE: {
            const double n = static_cast<double>(count);
            if (is_double) {
                put<double>(out, i, acc->dsum[g] / n);
                return;
            }
            const int128 s = acc->wsum.empty() ? int128(acc->isum[g]) : acc->wsum[g];
            if (s < int128(std::numeric_limits<std::int64_t>::min() + 2) || s > int128(std::numeric_limits<std::int64_t>::max())) {
                put<double>(out, i, CellSentinels<double>::error);
                return;
            }
            double total = static_cast<double>(static_cast<std::int64_t>(s));
            if (in.is_fixed100()) total /= 100.0;
            put<double>(out, i, total / n);
            return;
        }
        case BuiltinKind::MIN:
        case BuiltinKind::MAX: {
            const bool lo = summary.kind == BuiltinKind::MIN;
            if (is_double) {
                put<double>(out, i, lo ? acc->dmin[g] : acc->dmax[g]);
                return;
            }
            const std::int64_t v = lo ? acc->imin[g] : acc->imax[g];
            Table::dispatch_integer_cells(rt, "unsigned 8-byte cells",
                                          [&](auto tag) { put(out, i, static_cast<typename decltype(tag)::type>(v)); });
            return;
        }
        default: unreachable();
        }
    }

    static void _set_unknown(RawColumn &out, std::uint32_t i) {
        Table::dispatch_integer_cells(out.type(), "unsigned 8-byte cells", [&](auto tag) {
            using Cell = typename decltype(tag)::type;
            put<Cell>(out, i, CellSentinels<Cell>::error);
        });
    }

    // An exact integer sum: the error value outside the regular 64-bit numbers.
    static void _put_int(RawColumn &out, std::uint32_t i, int128 s) {
        if (s < int128(std::numeric_limits<std::int64_t>::min() + 2) || s > int128(std::numeric_limits<std::int64_t>::max()))
            put<std::int64_t>(out, i, CellSentinels<std::int64_t>::error);
        else put<std::int64_t>(out, i, static_cast<std::int64_t>(s));
    }
};

} // namespace

struct SummaryRunner::Plan {
    std::vector<ColumnPlan> columns;
    // Per summary: its column plan, or -1 for count().
    std::vector<int> column_of;

    explicit Plan(const std::vector<BuiltinSummary> &summaries) {
        for (const BuiltinSummary &s : summaries) {
            if (s.kind == BuiltinKind::COUNT) {
                column_of.push_back(-1);
                continue;
            }
            auto it = std::find_if(columns.begin(), columns.end(), [&](const ColumnPlan &p) { return p.column == s.column; });
            if (it == columns.end()) {
                ColumnPlan p;
                p.column = s.column;
                const ColumnType &t = s.column->type();
                p.wide = !t.is_double() && (t.width() == 8 || (t.width() == 4 && !t.is_signed()));
                p.checks = t.is_nullable() || t.is_unknowable();
                columns.push_back(p);
                it = columns.end() - 1;
            }
            if (s.kind == BuiltinKind::SUM || s.kind == BuiltinKind::AVERAGE) it->sum = true;
            if (s.kind == BuiltinKind::MIN) it->min = true;
            if (s.kind == BuiltinKind::MAX) it->max = true;
            column_of.push_back(static_cast<int>(it - columns.begin()));
        }
    }

    // One column per summary with the values of the listed groups (all groups 0 .. n - 1 when
    // `groups` is null).
    std::vector<RawColumn> write(const std::vector<BuiltinSummary> &summaries, const std::vector<Name> &names,
                                 const Accumulators &final, const std::vector<std::uint32_t> *groups,
                                 std::uint32_t n) const {
        std::vector<RawColumn> out;
        for (std::size_t s = 0; s < summaries.size(); ++s) {
            RawColumn column(names[s], summaries[s].result_type, n);
            const int c = column_of[s];
            const Writer writer{summaries[s], c < 0 ? nullptr : &columns[c], c < 0 ? nullptr : &final.columns[c], final};
            for (std::uint32_t i = 0; i < n; ++i) writer.write(column, i, groups ? (*groups)[i] : i);
            out.push_back(std::move(column));
        }
        return out;
    }
};

SummaryRunner::SummaryRunner(std::vector<BuiltinSummary> summaries, std::vector<Name> names, const Vantrel::Env &env)
    : _summaries(std::move(summaries)), _names(std::move(names)), _env(env) {
    VANTREL_ASSERT(_summaries.size() == _names.size());
}

namespace {

// The group codes of a batch of positions under the dimensions' digits.
struct Coder {
    struct Dimension {
        const RawColumn *column;
        std::int64_t min;
        std::uint64_t radix;
        std::uint64_t stride;
    };
    std::vector<Dimension> dimensions;

    // Adds the digits of one dimension to the codes; the last dimension also counts the rows of
    // each finished code.
    template <class Cell, bool Indirect, bool Last>
    static bool _add_digits(const Dimension &d, const std::uint32_t *ws, std::uint32_t first, std::uint32_t n,
                            std::uint32_t *codes, std::uint32_t *rows) {
        const auto *head = static_cast<const std::byte *>(d.column->head());
        const std::uint64_t stride = d.stride;
        const std::uint64_t top = d.radix - 1;
        bool in_range = true;
        for (std::uint32_t i = 0; i < n; ++i) {
            const Cell v = _load<Cell>(head, Indirect ? std::size_t(ws[first + i]) : std::size_t(first) + i);
            // Wrapping arithmetic: cells below the minimum give huge digits, which the range test catches.
            std::uint64_t digit = static_cast<std::uint64_t>(static_cast<std::int64_t>(v)) -
                                  static_cast<std::uint64_t>(d.min) + 2;
            digit = v == CellSentinels<Cell>::null ? 1 : digit;
            digit = v == CellSentinels<Cell>::error ? 0 : digit;
            in_range &= digit <= top;
            digit = digit <= top ? digit : 0;
            const std::uint32_t code = codes[i] + static_cast<std::uint32_t>(digit * stride);
            codes[i] = code;
            if constexpr (Last) rows[code] += 1;
        }
        return in_range;
    }

    // False when a cell lies outside its column's bounds (the rows counted so far are then moot).
    bool codes(const std::uint32_t *ws, std::uint32_t first, std::uint32_t n, std::uint32_t *out,
               std::uint32_t *rows) const {
        std::fill(out, out + n, 0u);
        bool ok = true;
        for (std::size_t j = 0; j < dimensions.size(); ++j) {
            const Dimension &d = dimensions[j];
            const bool last = j + 1 == dimensions.size();
            Table::dispatch_integer_cells(d.column->type(), "unsigned 8-byte cells", [&](auto tag) {
                using Cell = typename decltype(tag)::type;
                if (ws) ok &= last ? _add_digits<Cell, true, true>(d, ws, first, n, out, rows)
                                   : _add_digits<Cell, true, false>(d, ws, first, n, out, rows);
                else ok &= last ? _add_digits<Cell, false, true>(d, ws, first, n, out, rows)
                                : _add_digits<Cell, false, false>(d, ws, first, n, out, rows);
            });
            if (!ok) return false;
        }
        return true;
    }
};

// One dimension and the sum (with its count of values) of one int64, int32 or double column:
// code, row count and sum of a row in one pass, with no code array. Returns false when a cell lies
// outside the dimension's bounds.
template <class Key, bool KeyCheck, class Value, bool Check, int Mode, bool Indirect, bool CountRows>
bool _fused_rows(const Coder::Dimension &d, const ColumnPlan &plan, const std::uint32_t *ws, std::uint32_t begin,
                 std::uint32_t end, Accumulators &a) {
    const auto *keys = static_cast<const std::byte *>(d.column->head());
    const auto *values = static_cast<const std::byte *>(plan.column->head());
    const std::uint64_t top = d.radix - 1;
    const std::uint64_t min = static_cast<std::uint64_t>(d.min);
    std::uint32_t *rows = a.rows.data();
    ColumnAccumulators &c = a.columns[0];
    std::uint32_t *count = Check ? c.count.data() : nullptr;
    std::uint8_t *error = Check ? c.error.data() : nullptr;
    std::int64_t *isum = nullptr;
    int128 *wsum = nullptr;
    double *dsum = nullptr;
    if constexpr (std::is_same_v<Value, double>) dsum = c.dsum.data();
    else if constexpr (Mode == 2) wsum = c.wsum.data();
    else isum = c.isum.data();
    bool in_range = true;
    bool over = false;
    for (std::uint32_t p = begin; p < end; ++p) {
        const std::size_t r = Indirect ? ws[p] : p;
        const Key k = _load<Key>(keys, r);
        std::uint64_t digit = static_cast<std::uint64_t>(static_cast<std::int64_t>(k)) - min + 2;
        if constexpr (KeyCheck) {
            digit = k == CellSentinels<Key>::null ? 1 : digit;
            digit = k == CellSentinels<Key>::error ? 0 : digit;
        }
        in_range &= digit <= top;
        const std::uint32_t g = static_cast<std::uint32_t>(digit <= top ? digit : 0);
        // Without a summary that reads the row count, marking the group is enough (a store, no load).
        if constexpr (CountRows) rows[g] += 1;
        else rows[g] = 1;
        const Value v = _load<Value>(values, r);
        if constexpr (std::is_same_v<Value, double>) {
            bool regular = true;
            if constexpr (Check) {
                regular = _is_regular(v);
                count[g] += regular;
                error[g] |= v != v;
            }
            dsum[g] += regular ? v : 0.0;
        } else {
            std::int64_t x = static_cast<std::int64_t>(v);
            if constexpr (Check) {
                const bool unknown = v == CellSentinels<Value>::error;
                const bool regular = !unknown && v != CellSentinels<Value>::null;
                count[g] += regular;
                error[g] |= unknown;
                x = regular ? x : 0;
            }
            if constexpr (Mode == 0) isum[g] += x;
            else if constexpr (Mode == 1) over |= __builtin_add_overflow(isum[g], x, &isum[g]);
            else wsum[g] += x;
        }
    }
    a.overflow |= over;
    return in_range;
}

// The fused pass when it applies (nothing when it does not): one dimension, at most one column
// plan, which only sums (for sum and average) an int64, int32 or double column.
std::optional<bool> _try_fused(const Coder &coder, const std::vector<ColumnPlan> &plans, bool count_rows,
                               const std::uint32_t *ws, std::uint32_t begin, std::uint32_t end, Accumulators &a) {
    if (coder.dimensions.size() != 1 || plans.size() != 1) return std::nullopt;
    const ColumnPlan &plan = plans[0];
    if (!plan.sum || plan.min || plan.max) return std::nullopt;
    const ColumnType &t = plan.column->type();
    const Coder::Dimension &d = coder.dimensions[0];
    return Table::dispatch_integer_cells(d.column->type(), "unsigned 8-byte cells", [&](auto tag) -> std::optional<bool> {
        using Key = typename decltype(tag)::type;
        const bool key_check = d.column->type().is_nullable() || d.column->type().is_unknowable();
        auto run = [&]<class Value, int Mode>() -> bool {
            auto with = [&]<bool KeyCheck>() -> bool {
                // A column with null or unknown cells counts its values itself; the rows are then
                // only marked unless count() asks for them.
                if (plan.checks) {
                    if (count_rows)
                        return ws ? _fused_rows<Key, KeyCheck, Value, true, Mode, true, true>(d, plan, ws, begin, end, a)
                                  : _fused_rows<Key, KeyCheck, Value, true, Mode, false, true>(d, plan, ws, begin, end, a);
                    return ws ? _fused_rows<Key, KeyCheck, Value, true, Mode, true, false>(d, plan, ws, begin, end, a)
                              : _fused_rows<Key, KeyCheck, Value, true, Mode, false, false>(d, plan, ws, begin, end, a);
                }
                if (count_rows)
                    return ws ? _fused_rows<Key, KeyCheck, Value, false, Mode, true, true>(d, plan, ws, begin, end, a)
                              : _fused_rows<Key, KeyCheck, Value, false, Mode, false, true>(d, plan, ws, begin, end, a);
                return ws ? _fused_rows<Key, KeyCheck, Value, false, Mode, true, false>(d, plan, ws, begin, end, a)
                          : _fused_rows<Key, KeyCheck, Value, false, Mode, false, false>(d, plan, ws, begin, end, a);
            };
            return key_check ? with.template operator()<true>() : with.template operator()<false>();
        };
        if (t.is_double()) return run.template operator()<double, 0>();
        if (t.width() == 8 && t.is_signed()) {
            if (a.exact) return run.template operator()<std::int64_t, 2>();
            return run.template operator()<std::int64_t, 1>();
        }
        if (t.width() == 4 && t.is_signed()) return run.template operator()<std::int32_t, 0>();
        return std::nullopt;
    });
}

void _decode_dimension(const Coder::Dimension &d, const std::vector<std::uint32_t> &occupied, RawColumn &out) {
    if (occupied.empty()) return;
    Table::dispatch_integer_cells(out.type(), "unsigned 8-byte cells", [&](auto tag) {
        using Cell = typename decltype(tag)::type;
        Cell *cells = static_cast<Cell *>(out.writable_head());
        for (std::size_t i = 0; i < occupied.size(); ++i) {
            const std::uint64_t digit = (occupied[i] / d.stride) % d.radix;
            cells[i] = digit == 0   ? CellSentinels<Cell>::error
                       : digit == 1 ? CellSentinels<Cell>::null
                                    : static_cast<Cell>(d.min + static_cast<std::int64_t>(digit) - 2);
        }
    });
}

} // namespace

BuiltinResult SummaryRunner::run_indexed(const std::vector<const RawColumn *> &dimensions,
                                         const std::vector<Table::ColumnProperties> &dimension_properties,
                                         const Table::WorkingSetContainer &rows, bool want_totals) const {
    const Plan plan(_summaries);
    Coder coder;
    std::uint64_t stride = 1;
    coder.dimensions.resize(dimensions.size());
    for (std::size_t j = dimensions.size(); j-- > 0;) {
        const auto bounds = indexed_dimension_bounds(*dimensions[j]);
        VANTREL_ASSERT(bounds);
        const std::uint64_t radix = static_cast<std::uint64_t>(bounds->second - bounds->first) + 3;
        coder.dimensions[j] = {dimensions[j], bounds->first, radix, stride};
        stride *= radix;
    }
    const std::uint64_t group_codes = stride;
    VANTREL_ASSERT(group_codes <= MAX_INDEXED_GROUPS);
    const auto P = static_cast<std::uint32_t>(group_codes);

    const Table::WorkingSet *ws = rows.maybe_readonly_working_set();
    const std::uint32_t n = ws ? ws->size() : rows.row_count();
    // Whether a summary reads the rows of a group as a number (count(), or a count or average of a
    // column that has no count of its own); else the single pass only marks the occupied codes.
    bool count_rows = false;
    for (std::size_t i = 0; i < _summaries.size(); ++i) {
        const BuiltinSummary &b = _summaries[i];
        const int c = plan.column_of[i];
        if (b.kind == BuiltinKind::COUNT ||
            ((b.kind == BuiltinKind::AVERAGE || b.kind == BuiltinKind::COUNT_VALUES) && c >= 0 && !plan.columns[c].checks))
            count_rows = true;
    }
    // The blocks depend on the row count and the code count only, never on the thread count.
    constexpr std::size_t BUDGET = std::size_t(512) << 20;
    std::uint64_t blocks = std::clamp<std::uint64_t>(n / (2 * SUMMARY_BLOCK_ROWS), 1, 256);
    blocks = std::min<std::uint64_t>(blocks, std::max<std::uint64_t>(1, BUDGET / (std::uint64_t(P) * _bytes_per_group(plan.columns))));
    std::vector<Accumulators> parts(blocks);
    std::vector<std::uint8_t> out_of_bounds(blocks, 0);
    TaskList tasks;
    for (std::uint64_t k = 0; k < blocks; ++k)
        tasks.push_back([&, k] {
            Accumulators &a = parts[k];
            const auto begin = static_cast<std::uint32_t>(std::uint64_t(n) * k / blocks);
            const auto end = static_cast<std::uint32_t>(std::uint64_t(n) * (k + 1) / blocks);
            std::uint32_t codes[BATCH];
            // 64-bit wide sums first; a block whose sum overflows them is folded again exactly.
            for (const bool exact : {false, true}) {
                _allocate(a, plan.columns, 0, P, exact);
                if (const std::optional<bool> fused =
                        _try_fused(coder, plan.columns, count_rows, ws ? ws->data() : nullptr, begin, end, a)) {
                    if (!*fused) {
                        out_of_bounds[k] = 1;
                        return;
                    }
                    if (!a.overflow) break;
                    continue;
                }
                for (std::uint32_t p = begin; p < end; p += BATCH) {
                    const std::uint32_t m = std::min(BATCH, end - p);
                    if (!coder.codes(ws ? ws->data() : nullptr, p, m, codes, a.rows.data())) {
                        out_of_bounds[k] = 1;
                        return;
                    }
                    _fold(plan.columns, ws ? ws->data() : nullptr, p, m, codes, 0, a, true);
                }
                if (!a.overflow) break;
            }
        });
    run_in_parallel(tasks, _env);
    for (std::uint64_t k = 0; k < blocks; ++k)
        if (out_of_bounds[k])
            throw VantrelError("A dimension column holds a value outside its recorded bounds; the summary cannot "
                               "group by it");

    // Blocks 1, 2, ... into block 0, in block order, in parallel over ranges of codes.
    Accumulators &final = parts[0];
    _make_exact(final, plan.columns);
    if (blocks > 1) {
        const std::uint32_t spans = static_cast<std::uint32_t>(std::min<std::uint64_t>(max_thread_count(_env), (P + 4095) / 4096));
        TaskList merges;
        for (std::uint32_t t = 0; t < spans; ++t)
            merges.push_back([&, t] {
                const auto first = static_cast<std::uint32_t>(std::uint64_t(P) * t / spans);
                const auto end = static_cast<std::uint32_t>(std::uint64_t(P) * (t + 1) / spans);
                for (std::uint64_t k = 1; k < blocks; ++k) _merge(plan.columns, parts[k], final, first, end);
            });
        run_in_parallel(merges, _env);
        parts.resize(1);
    }

    // The occupied codes, ascending: the output rows in arranged order; empty groups are dropped.
    std::vector<std::uint32_t> occupied;
    for (std::uint32_t g = 0; g < P; ++g)
        if (final.rows[g]) occupied.push_back(g);

    BuiltinResult result;
    result.row_count = static_cast<std::uint32_t>(occupied.size());
    for (std::size_t j = 0; j < dimensions.size(); ++j) {
        RawColumn column(dimensions[j]->name(), dimensions[j]->type(), result.row_count, dimensions[j]->string_table());
        column.properties() = Table::ColumnProperties::inheritable_copy(dimensions[j]->properties());
        if (j < dimension_properties.size()) {
            for (const auto &[k, v] : dimension_properties[j].system()) column.properties().system().set(k, v);
            for (const auto &[k, v] : dimension_properties[j].custom()) column.properties().custom().set(k, v);
        }
        _decode_dimension(coder.dimensions[j], occupied, column);
        column.update_min_max_properties();
        result.dimension_columns.push_back(std::move(column));
    }
    result.summary_columns = plan.write(_summaries, _names, final, &occupied, result.row_count);
    if (want_totals) result.total_columns = totals(rows);
    return result;
}

BuiltinResult SummaryRunner::run_breaks(const Table::WorkingSetContainer &rows, const Table::WorkingSetBreaks &breaks,
                                        bool want_totals) const {
    const Plan plan(_summaries);
    const Table::WorkingSet *ws = rows.maybe_readonly_working_set();
    const std::size_t G = breaks.break_count();
    const std::uint32_t first_position = breaks[0];
    const std::uint32_t end_position = breaks[G];
    const std::uint32_t span = end_position - first_position;
    const std::uint32_t blocks = std::max<std::uint32_t>(1, (span + SUMMARY_BLOCK_ROWS - 1) / SUMMARY_BLOCK_ROWS);
    std::vector<Accumulators> parts(blocks);
    const std::vector<std::uint32_t> &b = breaks.data();
    TaskList tasks;
    for (std::uint32_t k = 0; k < blocks; ++k)
        tasks.push_back([&, k] {
            const std::uint32_t begin = first_position + k * SUMMARY_BLOCK_ROWS;
            const std::uint32_t end = std::min<std::uint64_t>(end_position, std::uint64_t(begin) + SUMMARY_BLOCK_ROWS);
            if (begin >= end) return;
            // The groups overlapping [begin, end): the last whose start is at or before begin, on.
            const std::uint32_t g0 = static_cast<std::uint32_t>(std::upper_bound(b.begin(), b.end() - 1, begin) - b.begin()) - 1;
            const std::uint32_t g1 = static_cast<std::uint32_t>(std::lower_bound(b.begin(), b.end() - 1, end) - b.begin());
            Accumulators &a = parts[k];
            std::uint32_t codes[BATCH];
            for (const bool exact : {false, true}) {
                _allocate(a, plan.columns, g0, g1 - g0, exact);
                std::uint32_t g = g0;
                for (std::uint32_t p = begin; p < end; p += BATCH) {
                    const std::uint32_t m = std::min(BATCH, end - p);
                    while (b[g + 1] <= p) ++g;
                    if (b[g + 1] >= p + m) {
                        // The whole batch lies in group g.
                        _fold(plan.columns, ws ? ws->data() : nullptr, p, m, nullptr, g - g0, a);
                        continue;
                    }
                    for (std::uint32_t i = 0; i < m; ++i) {
                        while (b[g + 1] <= p + i) ++g;
                        codes[i] = g - g0;
                    }
                    _fold(plan.columns, ws ? ws->data() : nullptr, p, m, codes, 0, a);
                }
                if (!a.overflow) break;
            }
        });
    run_in_parallel(tasks, _env);
    Accumulators final;
    _allocate(final, plan.columns, 0, static_cast<std::uint32_t>(G), true);
    for (std::uint32_t k = 0; k < blocks; ++k)
        if (parts[k].size) _merge(plan.columns, parts[k], final, 0, parts[k].size);
    BuiltinResult result;
    result.row_count = static_cast<std::uint32_t>(G);
    result.summary_columns = plan.write(_summaries, _names, final, nullptr, result.row_count);
    if (want_totals) result.total_columns = totals(rows);
    return result;
}

std::vector<RawColumn> SummaryRunner::totals(const Table::WorkingSetContainer &rows) const {
    const Table::WorkingSet *ws = rows.maybe_readonly_working_set();
    const std::uint32_t n = ws ? ws->size() : rows.row_count();
    return run_breaks(rows, Table::WorkingSetBreaks(std::vector<std::uint32_t>{0, n}), false).summary_columns;
}

} // namespace Vantrel::Genesis
