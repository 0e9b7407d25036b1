#include "genesis/summarize/summarize.hpp"

#include "common/parallelism.hpp"
#include "common/timer.hpp"
#include "expression_semantics/annotated/entry_points.hpp"
#include "expression_semantics/utils/let_bindings.hpp"
#include "expression_semantics/utils/referenced_columns.hpp"
#include "expressions/expression_walks.hpp"
#include "genesis/genesis_table.hpp"
#include "genesis/summarize/builtin_summaries.hpp"
#include "genesis/summarize/dimension_columns.hpp"
#include "genesis/summarize/summary_routes.hpp"
#include "genesis/summarize/top_extremes.hpp"
#include "genesis/summarize/value_bitfields.hpp"
#include "table/arranger.hpp"
#include "table/pigeonhole_sort.hpp"
#include "table/cell_dispatch.hpp"
#include "table/print_table.hpp"
#include "table/table_base.hpp"
#include "table/table_info_for_calc_compiler.hpp"

#include <boost/dynamic_bitset.hpp>

#include <atomic>
#include <charconv>
#include <cstring>
#include <set>
#include <sstream>

namespace Vantrel::Genesis {

using Expressions::Expression;
using Table::CellSentinels;
using Table::ColumnType;
using Table::RawColumn;
using Table::RawTable;
using Table::WorkingSet;
using Table::WorkingSetBreaks;
using Table::WorkingSetContainer;

SummaryRoutes &summary_routes() {
    static SummaryRoutes routes = interpreter_routes();
    return routes;
}

namespace {

std::string _count(std::uint64_t n, const std::string &singular, const std::string &plural = {}) {
    return std::to_string(n) + " " + (n == 1 ? singular : (plural.empty() ? singular + "s" : plural));
}

WorkingSetContainer _select_rows(const GenesisInputWithWorkingSetMaterializers &entry, WorkingSetBehavior behavior) {
    switch (behavior) {
    case WorkingSetBehavior::CURRENT: {
        WorkingSetContainer rows = entry.current_materializer ? entry.current_materializer() : WorkingSetContainer();
        if (!rows.has_value()) rows = entry.input.top_set();
        return rows;
    }
    case WorkingSetBehavior::PARENT: return entry.parent_materializer();
    case WorkingSetBehavior::TOP: return entry.input.top_set();
    }
    unreachable();
}

// A plain dimension: a column of the input, in its natural order.
bool _plain(const ColumnDefinition &d) { return !d.expression() && !d.sort_by(); }

RawColumn _output_like(const RawColumn &model, std::uint32_t rows, const ColumnDefinition *definition) {
    Table::ColumnProperties properties;
    if (definition) properties = definition->properties();
    return _make_output_column(model, properties, rows);
}

SummarizeResult _single_column_result(RawColumn column, WorkingSetContainer rows) {
    SummarizeResult result;
    result.row_count = column.row_count();
    result.dimension_columns.push_back(std::move(column));
    result.row_indirection = std::move(rows);
    return result;
}

// ---- the single-dimension strategies ----

std::optional<RawColumn> _single_string_whole_table(const RawColumn &c, std::uint32_t rows, std::uint32_t table_rows) {
    if (!c.type().is_string() || rows != table_rows || c.properties().string_table_may_be_sparse()) return std::nullopt;
    const bool nullable = c.type().is_nullable();
    const auto n = static_cast<std::uint32_t>(c.string_table().string_count() + (nullable ? 1 : 0));
    RawColumn out = _output_like(c, n, nullptr);
    _fill_identity_column(out, nullable);
    return out;
}

std::optional<RawColumn> _single_boolean(const RawColumn &c, const WorkingSetContainer &rows, const Env &env) {
    if (!c.type().is_boolean()) return std::nullopt;
    VANTREL_ASSERT(c.type().width() == 1);
    std::atomic<bool> seen_false{false}, seen_true{false}, seen_null{false};
    auto all_seen = [&] { return seen_false.load() && seen_true.load() && seen_null.load(); };
    const std::uint8_t *cells = c.cells<std::uint8_t>();
    auto scan = [&](const std::uint32_t *ws, std::uint32_t first, std::uint32_t count) {
        for (std::uint32_t p = first; p < first + count && !all_seen(); ++p) {
            const std::uint8_t v = cells[ws ? ws[p] : p];
            if (v == 0) seen_false = true;
            else if (v == 1) seen_true = true;
            else if (v == 255) seen_null = true;
        }
    };
    const WorkingSet *ws = rows.maybe_readonly_working_set();
    const std::string *min_text = c.properties().system().find(Table::ColumnProperties::MIN_VALUE_PROPERTY);
    const std::string *max_text = c.properties().system().find(Table::ColumnProperties::MAX_VALUE_PROPERTY);
    if (ws) {
        parallel_for_rows(ws->size(), env, [&](std::uint64_t, std::uint32_t first, std::uint32_t count) {
            scan(ws->data(), first, count);
        });
    } else if (min_text && max_text) {
        const std::int64_t min_value = std::stoll(*min_text), max_value = std::stoll(*max_text);
        VANTREL_ASSERT(min_value <= 1 && max_value <= 1);
        seen_false = min_value == 0;
        seen_true = max_value == 1;
        seen_null = c.type().is_nullable();
    } else {
        scan(nullptr, 0, c.row_count());
        parallel_for_rows(c.row_count(), env,
                          [&](std::uint64_t, std::uint32_t first, std::uint32_t count) { scan(nullptr, first, count); });
    }
    const auto n = static_cast<std::uint32_t>(seen_false.load() + seen_true.load() + seen_null.load());
    RawColumn out = _output_like(c, n, nullptr);
    if (n) {
        std::uint8_t *o = static_cast<std::uint8_t *>(out.writable_head());
        std::uint32_t i = 0;
        if (seen_null) o[i++] = 255;
        if (seen_false) o[i++] = 0;
        if (seen_true) o[i++] = 1;
    }
    return out;
}

std::optional<RawColumn> _single_integer(const RawColumn &c, const WorkingSetContainer &rows, const Env &env) {
    if (c.type().is_double()) return std::nullopt;
    const auto [min, max] = c.get_bounds();
    if (max < min || max - min > VALUE_BITFIELD_LIMIT) return std::nullopt;
    std::atomic<bool> has_null{false};
    const ValueBitfield bits = make_bitset(c, rows.maybe_readonly_working_set(), min, max, has_null, env);
    const auto n = static_cast<std::uint32_t>(bits.count() + (has_null ? 1 : 0));
    RawColumn out = _output_like(c, n, nullptr);
    _fill_column_from_bitset(out, min, bits, has_null, false);
    return out;
}

// Sums the non-null cells of a numeric summary column into a one-row total column of its type.
void _sum_column_into_total(const RawColumn &column, RawColumn &total) {
    const ColumnType &t = column.type();
    void *cell = total.writable_head();
    if (t.is_double()) {
        const double *cells = column.cells<double>();
        double sum = 0;
        bool any = false, error = false;
        for (std::uint32_t r = 0; r < column.row_count(); ++r) {
            if (cells[r] != cells[r]) error = true;
            else if (cells[r] != CellSentinels<double>::null) sum += cells[r], any = true;
        }
        const double v = error ? CellSentinels<double>::error : (any ? sum : CellSentinels<double>::null);
        std::memcpy(cell, &v, sizeof v);
        return;
    }
    Table::dispatch_integer_cells(t, "column type", [&](auto tag) {
        using Cell = typename decltype(tag)::type;
        const Cell *cells = column.cells<Cell>();
        __int128 sum = 0;
        bool any = false, error = false;
        for (std::uint32_t r = 0; r < column.row_count(); ++r) {
            if (cells[r] == CellSentinels<Cell>::error) error = true;
            else if (cells[r] != CellSentinels<Cell>::null) sum += static_cast<__int128>(cells[r]), any = true;
        }
        Cell v = CellSentinels<Cell>::null;
        if (error || (any && (sum < __int128(std::numeric_limits<Cell>::min() + 2) || sum > __int128(std::numeric_limits<Cell>::max()))))
            v = CellSentinels<Cell>::error;
        else if (any) v = static_cast<Cell>(sum);
        std::memcpy(cell, &v, sizeof v);
    });
}

[[noreturn]] void _no_route(const std::string &what) {
    throw VantrelError(what + " needs the expression interpreter, which is not available to summaries in this build");
}

} // namespace

// ---- the bitfield of dimension-value combinations ----

std::uint64_t _combination_index(const std::vector<std::pair<std::int64_t, std::int64_t>> &bounds,
                                 const std::vector<std::int64_t> &values) {
    std::uint64_t index = 0;
    for (std::size_t j = 0; j < bounds.size(); ++j)
        index = index * static_cast<std::uint64_t>(bounds[j].second - bounds[j].first + 3) +
                static_cast<std::uint64_t>(values[j] - bounds[j].first + 2);
    return index;
}

std::optional<SummarizeResult> _summarize_bitfield(const RawTable &table, const std::vector<ColumnDefinition> &dimensions,
                                                   WorkingSetContainer &rows, const Vantrel::Env &env) {
    struct Dim {
        const RawColumn *column;
        std::int64_t min;
        std::uint64_t radix;
        std::uint64_t stride = 1;
    };
    std::vector<Dim> dims;
    std::uint64_t product = 1;
    for (const ColumnDefinition &d : dimensions) {
        const auto index = Table::find_column(table, d.name());
        if (!index) throw VantrelError("Unknown column " + quoted(d.name()));
        const RawColumn &c = table.column(*index);
        if (c.type().is_double()) return std::nullopt;
        if (c.type().width() == 8 && !c.type().is_signed()) VANTREL_ASSERT(false);
        const auto [min, max] = c.get_bounds();
        const __int128 radix = static_cast<__int128>(max) - min + 3;
        if (radix >= 2147483647 || product >= 2147483647 || radix <= 0) return std::nullopt;
        product *= static_cast<std::uint64_t>(radix);
        dims.push_back({&c, min, static_cast<std::uint64_t>(radix)});
    }
    for (std::size_t j = dims.size() - 1; j-- > 0;) dims[j].stride = dims[j + 1].stride * dims[j + 1].radix;
    const std::uint64_t T = max_thread_count(env);
    if (product == 0 || product >= (std::uint64_t(1) << 34) / T) return std::nullopt;

    using Bits = boost::dynamic_bitset<std::uint32_t>;
    std::vector<Bits> parts(T);
    const WorkingSet *ws = rows.holds_nonzero_count() ? nullptr : rows.maybe_readonly_working_set();
    const std::uint32_t n = ws ? ws->size() : rows.row_count();
    std::atomic<bool> out_of_bounds{false};
    parallel_for_rows(n, env, [&](std::uint64_t chunk, std::uint32_t first, std::uint32_t count) {
        Bits bits(product + 1);
        for (std::uint32_t p = first; p < first + count; ++p) {
            const std::uint32_t row = ws ? (*ws)[p] : p;
            std::uint64_t index = 0;
            for (const Dim &d : dims) {
                Table::dispatch_integer_cells(d.column->type(), "false", [&](auto tag) {
                    using Cell = typename decltype(tag)::type;
                    Cell v;
                    std::memcpy(&v, static_cast<const std::byte *>(d.column->head()) + std::size_t(row) * sizeof(Cell), sizeof v);
                    std::uint64_t digit = v == CellSentinels<Cell>::error  ? 0
                                          : v == CellSentinels<Cell>::null ? 1
                                                                           : static_cast<std::uint64_t>(static_cast<std::int64_t>(v)) -
                                                                                 static_cast<std::uint64_t>(d.min) + 2;
                    if (digit >= d.radix) {
                        out_of_bounds = true;
                        digit = 0;
                    }
                    index += digit * d.stride;
                });
            }
            bits.set(index);
        }
        parts[chunk] = std::move(bits);
    });
    if (out_of_bounds)
        throw VantrelError("A dimension column holds a value outside its recorded bounds; the summary cannot group by it");
    if (parts[0].size() == 0) parts[0].resize(product + 1);
    for (std::size_t k = 1; k < parts.size() && parts[k].size(); ++k) parts[0] |= parts[k];
    const Bits &bits = parts[0];
    const auto row_count = static_cast<std::uint32_t>(bits.count());

    SummarizeResult result;
    result.row_count = row_count;
    for (std::size_t j = 0; j < dims.size(); ++j) {
        RawColumn column(dims[j].column->name(), dims[j].column->type(), row_count, dims[j].column->string_table());
        column.properties() = dims[j].column->properties();
        for (const auto &[k, v] : dimensions[j].properties().system()) column.properties().system().set(k, v);
        for (const auto &[k, v] : dimensions[j].properties().custom()) column.properties().custom().set(k, v);
        result.dimension_columns.push_back(std::move(column));
    }
    std::uint32_t ri = 0;
    for (std::size_t b = bits.find_first(); b != Bits::npos; b = bits.find_next(b), ++ri) {
        std::uint64_t rest = b;
        for (std::size_t j = 0; j < dims.size(); ++j) {
            const std::uint64_t digit = rest / dims[j].stride;
            rest %= dims[j].stride;
            RawColumn &out = result.dimension_columns[j];
            Table::dispatch_integer_cells(out.type(), "false", [&](auto tag) {
                using Cell = typename decltype(tag)::type;
                const Cell v = digit == 0   ? CellSentinels<Cell>::error
                               : digit == 1 ? CellSentinels<Cell>::null
                                            : static_cast<Cell>(dims[j].min + static_cast<std::int64_t>(digit) - 2);
                std::memcpy(static_cast<std::byte *>(out.writable_head()) + std::size_t(ri) * sizeof(Cell), &v, sizeof v);
            });
        }
    }
    VANTREL_ASSERT(ri == row_count);
    result.row_indirection = std::move(rows);
    return result;
}

// ---- the engine ----

SummarizeResult _summarize(std::vector<GenesisInputWithWorkingSetMaterializers> inputs, std::uint64_t input_index,
                           WorkingSetBehavior behavior, std::optional<WorkingSetBreaks> breaks,
                           const std::vector<ColumnDefinition> &dimensions,
                           const std::vector<ColumnDefinition> &summaries, bool breaks_requested, bool for_aux_table,
                           bool want_totals, bool allow_double_dimensions, ExpressionSemantics::Env &env) {
    TimerGuard whole;
    VANTREL_ASSERT(!(for_aux_table && want_totals));
    std::shared_ptr<const RawTable> this_table = inputs.at(input_index).input.shared_table();
    VANTREL_ASSERT(dimensions.size() <= std::numeric_limits<ColumnIndex>::max());
    WorkingSetContainer working_set_container = _select_rows(inputs[input_index], behavior);
    VANTREL_ASSERT(working_set_container.row_count() <= this_table->row_count());
    const std::uint32_t rows = working_set_container.row_count();

    // 1. No summaries over plain columns: the bitfield of value combinations.
    if (!breaks && !breaks_requested && !want_totals && !dimensions.empty() && summaries.empty() &&
        std::all_of(dimensions.begin(), dimensions.end(), _plain)) {
        if (auto result = _summarize_bitfield(*this_table, dimensions, working_set_container, env)) return std::move(*result);
    }

    // 2. Dimension expressions: computed into a copy of the table (those read inside top() over all
    // rows, the others over the selected rows).
    std::vector<ColumnDefinition> computed;
    for (const ColumnDefinition &d : dimensions)
        if (d.expression()) computed.push_back(d);
    if (!computed.empty()) {
        std::set<Name> in_top;
        for (const ColumnDefinition &s : summaries) {
            if (!s.expression()) continue;
            const auto [bindings, body] = ExpressionSemantics::strip_let_bindings(*s.expression());
            Expressions::bfs(body, [&](const Expression &node) {
                const Expressions::FunctionCall *call = node.as_function_call();
                if (!call || call->name() != "top") return Expressions::BfsHowToProceed::CONTINUE;
                if (call->argument_count() > 0)
                    for (const auto &[name, origin] : ExpressionSemantics::get_referenced_columns(env, call->arguments()[0]))
                        in_top.insert(name);
                return Expressions::BfsHowToProceed::SKIP_CHILDREN;
            });
        }
        const auto middle = std::partition(computed.begin(), computed.end(),
                                           [&](const ColumnDefinition &d) { return in_top.count(d.name()) != 0; });
        const std::vector<ColumnDefinition> top_group(computed.begin(), middle), others(middle, computed.end());
        auto copy = std::make_shared<RawTable>(RawTable::from_table(*this_table));
        const GenesisInput &old = inputs[input_index].input;
        auto materialise = [&](const std::vector<ColumnDefinition> &group, const WorkingSetContainer &over) {
            if (group.empty()) return;
            TimerGuard timer;
            if (!summary_routes().calc_columns) _no_route("The dimension expression of " + quoted(group.front().name()));
            std::vector<RawColumn> columns = summary_routes().calc_columns(old, over, group, env);
            for (RawColumn &c : columns) {
                if (const auto i = Table::find_column(*copy, c.name())) copy->replace_column(*i, std::move(c));
                else copy->add_column(std::move(c));
            }
            timer.stop("Materialized " + _count(group.size(), "dimension expression") + ".");
        };
        materialise(others, working_set_container);
        materialise(top_group, WorkingSetContainer(copy->row_count()));
        inputs[input_index].input = GenesisInput(old.name(), copy, old.freshness(), old.top_set());
        this_table = copy;
    }
    env.check_query_limits();
    const RawTable &table = *this_table;

    // 3. The dimension columns.
    std::vector<unsigned> dimension_indexes;
    std::vector<const RawColumn *> dimension_inputs;
    for (const ColumnDefinition &d : dimensions) {
        const auto index = Table::find_column(table, d.name());
        if (!index) throw VantrelError(d.origin(), "No such dimension " + quoted(d.name()));
        const RawColumn &c = table.column(*index);
        if (!allow_double_dimensions && c.type().is_double())
            throw VantrelError("Cannot plov on column " + quoted(d.name()) + ", because it is a " +
                               ColumnType::interpretation_name(c.type().interpretation()) + " column");
        dimension_indexes.push_back(*index);
        dimension_inputs.push_back(&c);
    }

    // 4. The summaries: squashes as plain extremes with one input, top extremes as literals, then
    // simplified (only rewritten for an auxiliary table).
    std::vector<ColumnDefinition> prepared;
    bool always_sum_total = false;
    if (!summaries.empty()) {
        TimerGuard timer;
        std::vector<TopInput> top_inputs;
        for (const auto &entry : inputs) top_inputs.emplace_back(&entry.input.table(), entry.input.top_set());
        const Table::TableInfoForCalcCompiler info(table, inputs[input_index].input.name());
        const ExpressionSemantics::ColumnTyper typer =
            ExpressionSemantics::Evaluator::make_column_type_function(&env, &info, {});
        for (const ColumnDefinition &s : summaries) {
            VANTREL_ASSERT(s.expression());
            Expression e = *s.expression();
            std::optional<Expression> totals = s.expression_for_totals();
            if (inputs.size() == 1) {
                e = rewrite_squashmax_to_max(e);
                if (totals) totals = env.simplifier.simplify(rewrite_squashmax_to_max(*totals), ExpressionSemantics::ColumnTyper());
            }
            e = maybe_evaluate_top_max(env, e, top_inputs);
            if (totals) totals = maybe_evaluate_top_max(env, *totals, top_inputs);
            if (!for_aux_table) {
                e = env.simplifier.simplify(e, typer);
                if (totals) totals = env.simplifier.simplify(*totals, typer);
            } else {
                if (dimensions.empty() && totals) e = *totals;
                e = env.simplifier.rewrite(e, typer);
            }
            ColumnDefinition p(s.origin(), s.name(), e, totals, s.properties());
            if (s.always_sum_total()) {
                p.set_always_sum_total(true);
                always_sum_total = true;
            }
            prepared.push_back(std::move(p));
        }
        timer.stop("Simplified " + _count(prepared.size(), "summary", "summaries"));
    }

    // 5. The evaluation: built-ins when every summary is one and the request does not ask for the
    // interpreter.
    const auto simplified_form = [&](const Expression &e) {
        return env.simplifier.simplify(e, ExpressionSemantics::ColumnTyper());
    };
    std::vector<BuiltinSummary> builtins, total_builtins;
    bool builtin = !env.use_interpreter;
    for (const ColumnDefinition &p : prepared) {
        if (!builtin) break;
        auto b = recognise_builtin_summary(*p.expression(), table, simplified_form);
        auto t = p.expression_for_totals() ? recognise_builtin_summary(*p.expression_for_totals(), table, simplified_form) : b;
        if (!b || !t) builtin = false;
        else {
            // An always-sum total adds up the group values: room for it in the widest cells.
            if (p.always_sum_total()) {
                b->result_type = b->result_type.widened();
                t->result_type = t->result_type.widened();
            }
            builtins.push_back(*b);
            total_builtins.push_back(*t);
        }
    }
    const bool custom_sort = std::any_of(dimensions.begin(), dimensions.end(), [](const ColumnDefinition &d) { return d.sort_by().has_value(); });

    // 6. One dimension without summaries: its distinct values.
    if (dimensions.size() == 1 && !custom_sort && summaries.empty() && !want_totals && !breaks_requested && !breaks &&
        !dimension_inputs[0]->type().is_unknowable()) {
        const RawColumn &c = *dimension_inputs[0];
        std::optional<RawColumn> column = _single_string_whole_table(c, rows, table.row_count());
        if (!column) column = _single_boolean(c, working_set_container, env);
        if (!column) column = _single_integer(c, working_set_container, env);
        if (column) {
            column->set_name(dimensions[0].name());
            for (const auto &[k, v] : dimensions[0].properties().system()) column->properties().system().set(k, v);
            for (const auto &[k, v] : dimensions[0].properties().custom()) column->properties().custom().set(k, v);
            whole.stop("Summarized " + _count(rows, "row") + " of input data down to " + _count(column->row_count(), "row") +
                       " with " + _count(1, "dimension") + " and no summaries");
            return _single_column_result(std::move(*column), std::move(working_set_container));
        }
    }

    std::vector<Name> summary_names;
    for (const ColumnDefinition &p : prepared) summary_names.push_back(p.name());
    SummarizeResult result;

    // 7. The indexed way: built-ins grouping by the codes of the dimension values, without sorting;
    // when the codes far outnumber the rows, arranging the rows costs less than visiting every code.
    const std::optional<std::uint64_t> codes = indexed_group_count(dimension_inputs);
    if (!breaks && builtin && !prepared.empty() && !breaks_requested && !always_sum_total && !dimensions.empty() &&
        !custom_sort && codes && *codes <= MAX_INDEXED_GROUPS && *codes <= 8 * std::uint64_t(rows) + 65536) {
        std::vector<Table::ColumnProperties> properties;
        for (const ColumnDefinition &d : dimensions) properties.push_back(d.properties());
        SummaryRunner runner(builtins, summary_names, env);
        BuiltinResult r = runner.run_indexed(dimension_inputs, properties, working_set_container, false);
        if (want_totals) r.total_columns = SummaryRunner(total_builtins, summary_names, env).totals(working_set_container);
        result.row_count = r.row_count;
        result.dimension_columns = std::move(r.dimension_columns);
        for (std::size_t j = 0; j < dimensions.size(); ++j) result.dimension_columns[j].set_name(dimensions[j].name());
        result.summary_columns = std::move(r.summary_columns);
        result.total_columns = std::move(r.total_columns);
    } else {
        // 8. Breaks: the caller's, one group without dimensions, else the arranged groups.
        if (!breaks) {
            if (dimensions.empty()) {
                breaks = rows ? WorkingSetBreaks(std::vector<std::uint32_t>{0, rows}) : WorkingSetBreaks();
            } else {
                TimerGuard timer;
                std::vector<Table::ArrangeRowIndirectionColumn> keys;
                for (const RawColumn *c : dimension_inputs) keys.push_back({c, false, {}});
                breaks = Table::arrange_with_breaks(working_set_container, keys, env);
                timer.stop("Arranged " + _count(rows, "row") + " on " + _count(dimensions.size(), "dimension") +
                           ", producing " + _count(breaks->break_count(), "break"));
            }
            if (for_aux_table && breaks->break_count() == 0 && dimensions.empty())
                breaks = WorkingSetBreaks(std::vector<std::uint32_t>{0, 0});
        }
        env.check_query_limits();
        result.row_count = static_cast<std::uint32_t>(breaks->break_count());
        const WorkingSet *ws = working_set_container.maybe_readonly_working_set();
        for (std::size_t j = 0; j < dimensions.size(); ++j) {
            RawColumn column = make_and_populate_dimension_column(*dimension_inputs[j], std::nullopt, ws, *breaks,
                                                                  dimensions[j].properties(), env.logger);
            column.set_name(dimensions[j].name());
            result.dimension_columns.push_back(std::move(column));
        }
        VANTREL_ASSERT(result.dimension_columns.empty() || result.dimension_columns.front().row_count() == result.row_count);
        if (!prepared.empty()) {
            if (builtin) {
                SummaryRunner runner(builtins, summary_names, env);
                BuiltinResult r = runner.run_breaks(working_set_container, *breaks, false);
                result.summary_columns = std::move(r.summary_columns);
                if (want_totals)
                    result.total_columns = SummaryRunner(total_builtins, summary_names, env).totals(working_set_container);
            } else {
                if (!summary_routes().interpreted_summaries) _no_route("The summary " + quoted(prepared.front().name()));
                if (!working_set_container.maybe_readonly_working_set()) working_set_container.to_working_set(env);
                const InterpretedSummaryJob job{inputs,  input_index,          table,       prepared,
                                                dimension_indexes, result.dimension_columns, working_set_container,
                                                *breaks, want_totals,          env};
                InterpretedSummaryColumns columns = summary_routes().interpreted_summaries(job);
                result.summary_columns = std::move(columns.summary_columns);
                result.total_columns = std::move(columns.total_columns);
            }
        }
    }

    // 9. The summary columns carry their definitions' properties; always-sum totals add up the
    // summary column.
    for (std::size_t i = 0; i < prepared.size() && i < result.summary_columns.size(); ++i) {
        RawColumn &column = result.summary_columns[i];
        for (const auto &[k, v] : prepared[i].properties().system()) column.properties().system().set(k, v);
        for (const auto &[k, v] : prepared[i].properties().custom()) column.properties().custom().set(k, v);
        if (want_totals && prepared[i].always_sum_total() && i < result.total_columns.size() &&
            (column.type().is_integer() || column.type().is_fixed100() || column.type().is_double()))
            _sum_column_into_total(column, result.total_columns[i]);
    }
    VANTREL_ASSERT(result.dimension_columns.size() + result.summary_columns.size() <= std::numeric_limits<ColumnIndex>::max());
    if (!breaks_requested) breaks.reset();
    else VANTREL_ASSERT(breaks);
    result.breaks = std::move(breaks);
    whole.stop("Summarized " + _count(rows, "row") + " of input data down to " + _count(result.row_count, "row") +
               " with " + _count(result.dimension_columns.size(), "dimension") + " and " +
               _count(result.summary_columns.size(), "summary", "summaries"));
    result.row_indirection = std::move(working_set_container);
    return result;
}

SummarizeResult summarize(std::vector<GenesisInputWithWorkingSetMaterializers> inputs, std::uint64_t input_index,
                          WorkingSetBehavior behavior, const std::vector<ColumnDefinition> &dimensions,
                          const std::vector<ColumnDefinition> &summaries, bool breaks_requested, bool for_aux_table,
                          bool want_totals, bool allow_double_dimensions, ExpressionSemantics::Env &env) {
    if (dimensions.size() == 1 && dimensions[0].expression() && summaries.empty() && !for_aux_table && !want_totals &&
        !allow_double_dimensions) {
        if (auto result = _summarize_single_unmaterialized_dimension(inputs.at(input_index), behavior, dimensions[0],
                                                                     breaks_requested, env))
            return std::move(*result);
    }
    return _summarize(std::move(inputs), input_index, behavior, std::nullopt, dimensions, summaries, breaks_requested,
                      for_aux_table, want_totals, allow_double_dimensions, env);
}

SummarizeResult summarize(std::vector<GenesisInputWithWorkingSetMaterializers> inputs, std::uint64_t input_index,
                          WorkingSetBehavior behavior, WorkingSetBreaks breaks,
                          const std::vector<ColumnDefinition> &dimensions,
                          const std::vector<ColumnDefinition> &summaries, bool breaks_requested, bool for_aux_table,
                          bool want_totals, bool allow_double_dimensions, ExpressionSemantics::Env &env) {
    return _summarize(std::move(inputs), input_index, behavior, std::move(breaks), dimensions, summaries,
                      breaks_requested, for_aux_table, want_totals, allow_double_dimensions, env);
}

// ---- the single unmaterialised dimension ----

std::optional<SummarizeResult> _summarize_single_unmaterialized_dimension(GenesisInputWithWorkingSetMaterializers input,
                                                                          WorkingSetBehavior, const ColumnDefinition &dimension,
                                                                          bool breaks_requested,
                                                                          ExpressionSemantics::Env &env) {
    auto referenced = ExpressionSemantics::get_referenced_columns(env, *dimension.expression());
    if (dimension.sort_by())
        for (auto &entry : ExpressionSemantics::get_referenced_columns(env, *dimension.sort_by())) referenced.insert(entry);
    if (referenced.size() != 1) return std::nullopt;
    const RawTable &table = input.input.table();
    const auto index = Table::find_column(table, referenced.begin()->first);
    if (!index) return std::nullopt;
    const RawColumn &column = table.column(*index);
    if (column.type().is_double() || column.type().is_unknowable()) return std::nullopt;
    if (!summary_routes().calc_columns || !input.current_materializer) return std::nullopt;

    TimerGuard timer;
    WorkingSetContainer w = input.current_materializer();
    auto usable = [](std::int64_t min, std::int64_t max) {
        return min > std::numeric_limits<std::int64_t>::min() + 1 && max != std::numeric_limits<std::int64_t>::max();
    };
    const auto [min, max] = column.get_bounds();
    if (!usable(min, max) || max < min || max - min + 1 > VALUE_BITFIELD_LIMIT) return std::nullopt;
    std::atomic<bool> has_null{false};
    const ValueBitfield b1 = make_bitset(column, w.maybe_readonly_working_set(), min, max, has_null, env);
    timer.stop("Filled bitfield", "");
    const bool null1 = has_null;
    const auto l1 = static_cast<std::uint32_t>(b1.count() + (null1 ? 1 : 0));
    RawColumn distinct(column.name(), column.type(), l1, column.string_table());
    _fill_column_from_bitset(distinct, min, b1, null1, false);
    distinct.properties().system().set(Table::ColumnProperties::MIN_VALUE_PROPERTY, std::to_string(min));
    distinct.properties().system().set(Table::ColumnProperties::MAX_VALUE_PROPERTY, std::to_string(max));
    Table::TableProperties properties;
    properties.set_locale(env.locale());
    auto distinct_table = std::make_shared<RawTable>(std::move(properties), std::vector<RawColumn>{distinct});
    const GenesisInput distinct_input(distinct_table);

    std::vector<RawColumn> computed =
        summary_routes().calc_columns(distinct_input, WorkingSetContainer(l1), {dimension}, env);
    VANTREL_ASSERT(computed.size() == 1);
    RawColumn c = std::move(computed[0]);
    if (c.type().is_unknowable() || c.type().is_double()) return std::nullopt;
    c.update_min_max_properties();
    auto [min2, max2] = c.get_bounds();
    if (!usable(min2, max2)) {
        // An 8-byte result without values has the full range as bounds; one with values at the ends
        // of the range cannot be coded in a bitfield.
        bool any = false;
        for (std::uint32_t r = 0; r < c.row_count() && !any; ++r) any = !c.is_null(r);
        if (any) return std::nullopt;
        min2 = max2 = 0;
    }
    if (max2 - min2 + 1 > VALUE_BITFIELD_LIMIT) return std::nullopt;
    TimerGuard timer2;
    has_null = false;
    const ValueBitfield b2 = make_bitset(c, nullptr, min2, max2, has_null, env);
    timer2.stop("Filled bitfield", "");
    const bool null2 = has_null;
    const auto l = static_cast<std::uint32_t>(b2.count() + (null2 ? 1 : 0));
    TimerGuard timer3;
    RawColumn out(dimension.name(), c.type(), l, c.string_table());
    _fill_column_from_bitset(out, min2, b2, null2, false);
    timer3.stop("Constructed output column", "");
    out.properties() = c.properties();
    if (c.type().is_string()) {
        if (l < c.row_count()) out.properties().set_string_table_may_be_sparse();
        out.ensure_compact_string_table();
    }
    SummarizeResult result;
    result.row_count = l;
    if (breaks_requested) {
        TimerGuard timer4;
        w.make_unique();
        result.breaks = Table::pigeonhole_project(w, column, min, max, distinct, c, min2, max2, env);
        const std::vector<RawColumn> output_columns{out};
        VANTREL_ASSERT(result.breaks->break_count() == output_columns.back().row_count());
        timer4.stop("Constructed breaks", "");
    }
    result.dimension_columns.push_back(std::move(out));
    result.row_indirection = std::move(w);
    return result;
}

// ---- filtered dimension values ----

SummarizeResult summarize_single_dimension_with_filter(const RawTable &table, const Name &dimension,
                                                       const Expression &filter, ExpressionSemantics::Env &env) {
    const auto index = Table::find_column(table, dimension);
    if (!index) throw VantrelError("Unknown dimension " + quoted(dimension));
    const RawColumn &dimcol = table.column(*index);
    VANTREL_ASSERT(dimcol.type().width() < 8);
    // The recorded bounds, narrowed to the string table for strings (its cells index it).
    const auto bounds = indexed_dimension_bounds(dimcol);
    VANTREL_ASSERT(bounds);
    const auto [min, max] = *bounds;
    if (!summary_routes().filter_rows) _no_route("The filter of the values of " + quoted(dimension));
    const WorkingSet passing = summary_routes().filter_rows(table, filter, env);
    std::atomic<bool> has_null{false}, has_unknown{false};
    const ValueBitfield bits = _make_bitset_with_unknown(dimcol, &passing, min, max, has_null, has_unknown, env);
    const auto n = static_cast<std::uint32_t>(bits.count() + (has_null ? 1 : 0) + (has_unknown ? 1 : 0));
    RawColumn out = RawColumn::make_similar(dimcol, n);
    const std::uint32_t written = _fill_column_from_bitset(out, min, bits, has_null, has_unknown);
    out.shrink(written);
    if (out.type().is_string()) out.properties().set_string_table_may_be_sparse();
    SummarizeResult result;
    result.row_count = out.row_count();
    result.dimension_columns.push_back(std::move(out));
    result.row_indirection = WorkingSetContainer(table.row_count());
    return result;
}

// ---- results as tables ----

RawTable summarize_raw_table(std::vector<RawColumn> dimension_columns, std::vector<RawColumn> summary_columns) {
    std::vector<RawColumn> columns = std::move(dimension_columns);
    for (RawColumn &c : summary_columns) columns.push_back(std::move(c));
    return RawTable(Table::TableProperties(), std::move(columns));
}

std::string summarize_table_text(SummarizeResult &result, ExpressionSemantics::Env &env) {
    const std::size_t dims = result.dimension_columns.size();
    RawTable table = summarize_raw_table(std::move(result.dimension_columns), std::move(result.summary_columns));
    std::ostringstream out;
    std::exception_ptr failure;
    try {
        Table::print_table(table, out, env.logger, 0, static_cast<Table::PrintFlags>(59), '\t');
    } catch (...) {
        failure = std::current_exception();
    }
    Table::ReleasedRawTable released = table.release();
    result.dimension_columns.assign(std::make_move_iterator(released.columns.begin()),
                                    std::make_move_iterator(released.columns.begin() + static_cast<std::ptrdiff_t>(dims)));
    result.summary_columns.assign(std::make_move_iterator(released.columns.begin() + static_cast<std::ptrdiff_t>(dims)),
                                  std::make_move_iterator(released.columns.end()));
    if (failure) std::rethrow_exception(failure);
    return out.str();
}

} // namespace Vantrel::Genesis
