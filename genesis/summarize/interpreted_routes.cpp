// The roads into the expression interpreter: interpreted summaries group by group, calc columns
// (dimension expressions) and row filters. Side tables (summaries over other groupings of the rows)
// are not computed for summaries yet; a summary that needs one is refused with a clear error.
#include "expression_semantics/annotated/entry_points.hpp"
#include "expression_semantics/annotated/string_translator.hpp"
#include "genesis/summarize/summary_routes.hpp"
#include "table/cell_dispatch.hpp"
#include "table/raw_table.hpp"
#include "table/table_info_for_calc_compiler.hpp"

#include <cstring>
#include <memory>

namespace Vantrel::Genesis {

using ExpressionSemantics::Evaluator::InterpretedSummer;
using ExpressionSemantics::Evaluator::SideTableMaker;
using ExpressionSemantics::Evaluator::SideTableSpecification;
using ExpressionSemantics::Evaluator::StringTranslator;
using ExpressionSemantics::Evaluator::Value;
using Table::CellSentinels;
using Table::ColumnType;
using Table::RawColumn;

namespace {

SideTableMaker _no_side_tables() {
    return [](const std::vector<SideTableSpecification> &specifications) {
        if (!specifications.empty())
            throw VantrelError("This summary needs a side table (a summary over another grouping of the rows), which "
                               "summaries cannot compute yet");
        return std::vector<Table::RawTable>();
    };
}

} // namespace

// Writes a value into a cell of the type; texts get provisional ids of the translator.
void _store_value(const Value &value, void *cell, const ColumnType &type, StringTranslator *translator) {
    if (type.is_double()) {
        const double v = value.is_null() ? CellSentinels<double>::null
                         : value.is_unknown() ? CellSentinels<double>::error
                                              : value.as_double();
        std::memcpy(cell, &v, sizeof v);
        return;
    }
    Table::dispatch_integer_cells(type, "column type", [&](auto tag) {
        using Cell = typename decltype(tag)::type;
        Cell v;
        if (value.is_null()) v = CellSentinels<Cell>::null;
        else if (value.is_unknown()) v = CellSentinels<Cell>::error;
        else if (type.is_string()) {
            VANTREL_ASSERT(translator);
            v = static_cast<Cell>(translator->use_string(value.string_value().c_str()));
        } else {
            std::int64_t raw = 0;
            switch (value.interpretation()) {
            case Table::TypeInterpretation::BOOLEAN: raw = value.boolean_value() ? 1 : 0; break;
            case Table::TypeInterpretation::FIXED100: raw = value.as_fixed100(); break;
            case Table::TypeInterpretation::DATE: raw = value.date_value(); break;
            case Table::TypeInterpretation::PERIOD: raw = value.period_index(); break;
            case Table::TypeInterpretation::DATETIME: raw = value.datetime_value(); break;
            default: raw = value.integer_value(); break;
            }
            v = static_cast<Cell>(raw);
        }
        std::memcpy(cell, &v, sizeof v);
    });
}

namespace {

std::byte *_cell(RawColumn &column, std::uint32_t row) {
    return static_cast<std::byte *>(column.writable_head()) + std::size_t(row) * column.type().width();
}

InterpretedSummaryColumns _interpreted_summaries(const InterpretedSummaryJob &job) {
    ExpressionSemantics::Env &env = job.env;
    const Table::TableInfoForCalcCompiler info(job.table, job.inputs[job.input_index].input.name());
    std::vector<Expressions::Expression> bodies;
    for (const auto &s : job.summaries) bodies.push_back(*s.expression());
    InterpretedSummer body(bodies, &info, job.table, job.dimension_indexes, env, &env.simplifier);
    VANTREL_ASSERT(body.result_types.size() == job.summaries.size());
    const auto row_count = static_cast<std::uint32_t>(job.breaks.break_count());

    InterpretedSummaryColumns out;
    std::vector<std::unique_ptr<StringTranslator>> translators(job.summaries.size());
    for (std::size_t i = 0; i < job.summaries.size(); ++i) {
        ColumnType type = body.result_types[i].with_nulls().with_unknowns();
        if (job.summaries[i].always_sum_total()) type = type.widened();
        if (type.is_string()) translators[i] = std::make_unique<StringTranslator>();
        out.summary_columns.emplace_back(job.summaries[i].name(), type, row_count);
        out.summary_columns.back().properties() = job.summaries[i].properties();
        if (job.want_totals) {
            out.total_columns.emplace_back(job.summaries[i].name(), type, 1);
            out.total_columns.back().properties() = job.summaries[i].properties();
        }
    }
    const std::size_t boundary_count = std::size_t(row_count) + 1;
    VANTREL_ASSERT(boundary_count == job.breaks.boundary_count());
    body.prepare_for_summing(_no_side_tables());
    for (std::uint32_t g = 0; g < row_count; ++g) {
        const std::vector<Value> values = body.summarize_group(job.rows, job.breaks.data(), g);
        for (std::size_t i = 0; i < values.size(); ++i)
            _store_value(values[i], _cell(out.summary_columns[i], g), out.summary_columns[i].type(), translators[i].get());
    }
    const std::string locale = env.locale();
    if (!job.want_totals) {
        for (std::size_t i = 0; i < translators.size(); ++i)
            if (translators[i])
                ExpressionSemantics::Evaluator::finalize_string_column(env, *translators[i], out.summary_columns[i], nullptr,
                                                                       nullptr, locale);
        return out;
    }
    // The totals: each summary's totals expression, else its expression, over all the rows.
    const auto typer = ExpressionSemantics::Evaluator::make_column_type_function(&env, &info, {});
    std::vector<Expressions::Expression> totals;
    for (const auto &s : job.summaries)
        totals.push_back(s.expression_for_totals() ? *s.expression_for_totals() : env.simplifier.rewrite(*s.expression(), typer));
    if (job.rows.empty()) {
        for (std::size_t i = 0; i < job.summaries.size(); ++i)
            Table::_column_set_null(out.total_columns[i].type(), out.total_columns[i].writable_head());
    } else {
        InterpretedSummer total(totals, &info, job.table, {}, env, &env.simplifier);
        total.prepare_for_summing(_no_side_tables());
        const std::vector<unsigned> all{0, job.rows.row_count()};
        const std::vector<Value> values = total.summarize_group(job.rows, all, 0);
        for (std::size_t i = 0; i < values.size(); ++i)
            _store_value(values[i], out.total_columns[i].writable_head(), out.total_columns[i].type(), translators[i].get());
    }
    for (std::size_t i = 0; i < translators.size(); ++i)
        if (translators[i])
            ExpressionSemantics::Evaluator::finalize_string_column(env, *translators[i], out.summary_columns[i], nullptr,
                                                                   &out.total_columns[i], locale);
    return out;
}

std::vector<RawColumn> _calc_columns(const GenesisInput &input, const Table::WorkingSetContainer &rows,
                                     const std::vector<ExpressionSemantics::Evaluator::ColumnDefinition> &definitions,
                                     ExpressionSemantics::Env &env) {
    const Table::RawTable &table = input.table();
    const Table::WorkingSet *ws = rows.maybe_readonly_working_set();
    std::vector<RawColumn> out;
    for (const auto &definition : definitions) {
        RawColumn column;
        std::unique_ptr<StringTranslator> translator;
        ExpressionSemantics::Evaluator::fill_calc_column(
            definition, table, ws, _no_side_tables(), env, &env.simplifier,
            [&](const ColumnType &type) -> RawColumn & {
                column = RawColumn(definition.name(), type.with_nulls(), table.row_count());
                // Rows outside the selection hold nulls, not unwritten cells.
                column.fill_with_null();
                if (type.is_string()) translator = std::make_unique<StringTranslator>();
                return column;
            },
            [&](unsigned row, const Value &value) { _store_value(value, _cell(column, row), column.type(), translator.get()); },
            [&](unsigned id) -> std::string { return translator ? translator->get_string(id) : std::string(); });
        if (translator)
            ExpressionSemantics::Evaluator::finalize_string_column(env, *translator, column, ws, nullptr, env.locale());
        column.update_min_max_properties(ws);
        out.push_back(std::move(column));
    }
    return out;
}

Table::WorkingSet _filter_rows(const Table::RawTable &table, const Expressions::Expression &filter,
                               ExpressionSemantics::Env &env) {
    Table::WorkingSet out;
    ExpressionSemantics::Evaluator::filter(env, &env.simplifier, table, filter, _no_side_tables(), nullptr, out);
    return out;
}

} // namespace

SummaryRoutes interpreter_routes() { return SummaryRoutes{_interpreted_summaries, _calc_columns, _filter_rows}; }

} // namespace Vantrel::Genesis
