// The calc-column road of the summariser served by the expression interpreter, for tests of the
// code that computes calcs on summarised rows (post-join summaries). Numbers are stored in 8-byte
// cells (integers, fixed100, dates as integers; doubles as doubles); other types are refused.
#pragma once

#include "expression_semantics/annotated/entry_points.hpp"
#include "genesis/summarize/side_tables.hpp"
#include "genesis/summarize/summary_routes.hpp"
#include "table/column_type.hpp"

#include <cstring>
#include <stdexcept>

namespace Vantrel::Genesis::Testing {

// Installs the road for its lifetime.
struct InterpreterCalcRoute {
    InterpreterCalcRoute() {
        summary_routes().calc_columns = [](const GenesisInput &input, const Table::WorkingSetContainer &rows,
                                           const std::vector<ColumnDefinition> &definitions, ExpressionSemantics::Env &env) {
            using Table::CellSentinels;
            const std::vector<GenesisInputWithWorkingSetMaterializers> inputs{
                {input, [&input] { return input.top_set(); }, [&input] { return input.top_set(); }}};
            std::vector<Table::RawColumn> out;
            for (const ColumnDefinition &d : definitions) {
                Table::RawColumn column;
                const Table::WorkingSet *ws = rows.maybe_readonly_working_set();
                ExpressionSemantics::Evaluator::fill_calc_column(
                    d, input.table(), ws, side_table_maker(inputs, 0, nullptr, env), env, &env.simplifier,
                    [&](const Table::ColumnType &type) -> Table::RawColumn & {
                        Table::ColumnType t = type.is_double() ? type : type.widened();
                        if (t.width() != 8) throw std::logic_error("test calc road: 8-byte numbers only");
                        column = Table::RawColumn(d.name(), t.with_nulls().with_unknowns(), input.table().row_count());
                        column.fill_with_null();
                        return column;
                    },
                    [&](unsigned row, const ExpressionSemantics::Evaluator::Value &v) {
                        void *cell = column.get_writable_ptr(row);
                        if (column.type().is_double()) {
                            const double x = v.is_null() ? CellSentinels<double>::null
                                             : v.is_unknown() ? CellSentinels<double>::error
                                                              : v.to_f64();
                            std::memcpy(cell, &x, 8);
                        } else {
                            const std::int64_t x = v.is_null() ? CellSentinels<std::int64_t>::null
                                                   : v.is_unknown() ? CellSentinels<std::int64_t>::error
                                                                    : v.to_i64();
                            std::memcpy(cell, &x, 8);
                        }
                    },
                    {});
                out.push_back(std::move(column));
            }
            return out;
        };
    }
    ~InterpreterCalcRoute() { summary_routes().calc_columns = nullptr; }
    InterpreterCalcRoute(const InterpreterCalcRoute &) = delete;
    InterpreterCalcRoute &operator=(const InterpreterCalcRoute &) = delete;
};

} // namespace Vantrel::Genesis::Testing
