// The summariser's roads into the expression interpreter (calc columns, interpreted summaries),
// served by the interpreter's entry points, for tests of the code that computes calcs on
// summarised rows and summaries that are no built-ins. Values are stored in 8-byte cells
// (integers, fixed100; doubles as doubles) or 4-byte dates; other types are refused.
#pragma once

#include "expression_semantics/annotated/entry_points.hpp"
#include "genesis/summarize/side_tables.hpp"
#include "genesis/summarize/summary_routes.hpp"
#include "table/column_type.hpp"

#include <cstring>
#include <stdexcept>

namespace Vantrel::Genesis::Testing {

// A value into an 8-byte cell of the column.
inline void store_number(Table::RawColumn &column, std::uint32_t row, const ExpressionSemantics::Evaluator::Value &v) {
    using Table::CellSentinels;
    void *cell = column.get_writable_ptr(row);
    if (column.type().is_double()) {
        const double x = v.is_null() ? CellSentinels<double>::null : v.is_unknown() ? CellSentinels<double>::error : v.to_f64();
        std::memcpy(cell, &x, 8);
    } else if (column.type().width() == 4) {
        const std::int32_t x = v.is_null()      ? CellSentinels<std::int32_t>::null
                               : v.is_unknown() ? CellSentinels<std::int32_t>::error
                                                : v.to_i32();
        std::memcpy(cell, &x, 4);
    } else {
        const std::int64_t x = v.is_null()      ? CellSentinels<std::int64_t>::null
                               : v.is_unknown() ? CellSentinels<std::int64_t>::error
                                                : v.to_i64();
        std::memcpy(cell, &x, 8);
    }
}

// A column of the type in 8-byte cells, all null.
inline Table::RawColumn number_column(const Name &name, const Table::ColumnType &type, std::uint32_t rows) {
    const Table::ColumnType t = type.is_double() ? type : type.widened();
    if (t.width() != 8 && !t.is_date()) throw std::logic_error("test interpreter road: numbers and dates only");
    Table::RawColumn column(name, t.with_nulls().with_unknowns(), rows);
    column.fill_with_null();
    return column;
}

// Installs both roads for its lifetime.
struct InterpreterRoutes {
    SummaryRoutes saved = summary_routes();

    InterpreterRoutes() {
        summary_routes().calc_columns = [](const GenesisInput &input, const Table::WorkingSetContainer &rows,
                                           const std::vector<ColumnDefinition> &definitions, ExpressionSemantics::Env &env) {
            const std::vector<GenesisInputWithWorkingSetMaterializers> inputs{
                {input, [&input] { return input.top_set(); }, [&input] { return input.top_set(); }}};
            std::vector<Table::RawColumn> out;
            for (const ColumnDefinition &d : definitions) {
                Table::RawColumn column;
                const Table::WorkingSet *ws = rows.maybe_readonly_working_set();
                ExpressionSemantics::Evaluator::fill_calc_column(
                    d, input.table(), ws, side_table_maker(inputs, 0, nullptr, env), env, &env.simplifier,
                    [&](const Table::ColumnType &type) -> Table::RawColumn & {
                        return column = number_column(d.name(), type, input.table().row_count());
                    },
                    [&](unsigned row, const ExpressionSemantics::Evaluator::Value &v) { store_number(column, row, v); },
                    {});
                out.push_back(std::move(column));
            }
            return out;
        };
        summary_routes().interpreted_summaries = [](const InterpretedSummaryJob &job) {
            std::vector<Expressions::Expression> expressions;
            for (const ColumnDefinition &d : job.summaries) expressions.push_back(*d.expression());
            ExpressionSemantics::Evaluator::InterpretedSummer summer(expressions, nullptr, job.table, job.dimension_indexes,
                                                                     job.env, &job.env.simplifier);
            summer.prepare_for_summing(side_table_maker(job.inputs, job.input_index, &job.dimension_columns, job.env));
            InterpretedSummaryColumns out;
            const std::uint32_t groups = static_cast<std::uint32_t>(job.breaks.break_count());
            for (std::size_t i = 0; i < job.summaries.size(); ++i)
                out.summary_columns.push_back(number_column(job.summaries[i].name(), summer.result_types[i], groups));
            const std::vector<unsigned> breaks(job.breaks.data().begin(), job.breaks.data().end());
            for (std::uint32_t g = 0; g < groups; ++g) {
                const auto values = summer.summarize_group(job.rows, breaks, g);
                for (std::size_t i = 0; i < values.size(); ++i) store_number(out.summary_columns[i], g, values[i]);
            }
            if (job.want_totals) {
                const std::vector<unsigned> all{0, job.rows.row_count()};
                const auto values = summer.summarize_group(job.rows, all, 0);
                for (std::size_t i = 0; i < values.size(); ++i) {
                    out.total_columns.push_back(number_column(job.summaries[i].name(), summer.result_types[i], 1));
                    store_number(out.total_columns.back(), 0, values[i]);
                }
            }
            return out;
        };
    }
    // The roads in place before come back (the process-wide default is the interpreter's own).
    ~InterpreterRoutes() { summary_routes() = saved; }
    InterpreterRoutes(const InterpreterRoutes &) = delete;
    InterpreterRoutes &operator=(const InterpreterRoutes &) = delete;
};

} // namespace Vantrel::Genesis::Testing
