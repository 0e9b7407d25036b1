// The roads into the expression interpreter: interpreted summaries group by group, with the side
// tables they need made over the job's inputs; calc columns (dimension expressions, post-join
// calculations) and row filters are the genesis layer's add_columns and filter.
#include "expression_semantics/annotated/entry_points.hpp"
#include "expression_semantics/annotated/string_translator.hpp"
#include "genesis/genesis_util.hpp"
#include "genesis/summarize/side_tables.hpp"
#include "genesis/summarize/summary_routes.hpp"
#include "genesis/table_ops.hpp"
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
    body.prepare_for_summing(side_table_maker(job.inputs, job.input_index, &job.dimension_columns, env));
    for (std::uint32_t g = 0; g < row_count; ++g) {
        const std::vector<Value> values = body.summarize_group(job.rows, job.breaks.data(), g);
        for (std::size_t i = 0; i < values.size(); ++i)
            store_value(values[i], _cell(out.summary_columns[i], g), out.summary_columns[i].type(), translators[i]);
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
        total.prepare_for_summing(side_table_maker(job.inputs, job.input_index, nullptr, env));
        const std::vector<unsigned> all{0, job.rows.row_count()};
        const std::vector<Value> values = total.summarize_group(job.rows, all, 0);
        for (std::size_t i = 0; i < values.size(); ++i)
            store_value(values[i], out.total_columns[i].writable_head(), out.total_columns[i].type(), translators[i]);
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
    return add_columns(input, rows, definitions, env);
}

Table::WorkingSet _filter_rows(const Table::RawTable &table, const Expressions::Expression &expression,
                               ExpressionSemantics::Env &env) {
    // The caller keeps the table alive for the call: the input refers to it without owning it.
    const GenesisInput input(std::shared_ptr<const Table::RawTable>(std::shared_ptr<const Table::RawTable>(), &table));
    Table::WorkingSetContainer rows(table.row_count());
    filter(input, rows, expression, env);
    return std::move(rows.to_unique_working_set(env));
}

} // namespace

SummaryRoutes interpreter_routes() { return SummaryRoutes{_interpreted_summaries, _calc_columns, _filter_rows}; }

} // namespace Vantrel::Genesis
