// Join planning of a summary window over several inputs.
//
// Each input is summarised by the window's dimensions on its own and the results are joined on
// those dimensions. A requested summary may mix columns of several inputs (sum of a column of one
// input over the sum of a column of another), so the plan splits it: the subexpressions that one
// input can answer become prejoin summaries of that input (named by the summary itself when it
// moves whole, else "__kx_m_1", "__kx_m_2", ...), and what is left is computed after the join
// from their results, read back through value("<prejoin summary name>").
//
// The plan also collects deferred checks that a column named in info() has one interpretation in
// every input that could answer it; they run once the column types of the inputs are known.
#pragma once

#include "common/name.hpp"
#include "expression_semantics/annotated/column_definition.hpp"
#include "expression_semantics/env.hpp"
#include "table/column_type.hpp"
#include "table/table_base.hpp"

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vantrel::Genesis {

// Per input, in input order: its name and the type of each of its columns by column name.
using ColumnTypeMaps = std::vector<std::pair<Name, std::unordered_map<Name, Table::ColumnType>>>;

// A deferred check over the column types of the inputs; raises VantrelError when it fails.
using ColumnTypeCheck = std::function<void(const ColumnTypeMaps &)>;

// An input as the planner sees it: its name (possibly empty) and its column names.
using PlannerInput = std::pair<Name, std::unordered_set<Name>>;

// A named table: the part of a genesis input that planning reads. The table is not owned.
struct NamedTable {
    Name name;
    const Table::TableBase *table = nullptr;
};

// The column-name sets and the column type maps of named tables, in their order. A name that
// several columns of one table carry is listed once, with the type of its first column.
std::pair<std::vector<PlannerInput>, ColumnTypeMaps> planner_inputs_of(const std::vector<NamedTable> &tables);

class JoinPlan {
public:
    using ColumnDefinition = ExpressionSemantics::Evaluator::ColumnDefinition;

    struct JoinPlanData {
        // Per input: the summaries to compute on that input alone, grouped by the dimensions.
        std::vector<std::vector<ColumnDefinition>> prejoin_input_summaries;
        // Never filled by this planner.
        std::vector<ColumnDefinition> prejoin_side_table_summaries;
        // The requested summaries not computed whole before the join, in request order.
        std::vector<ColumnDefinition> post_join_summaries;
        std::vector<ColumnTypeCheck> column_type_checks;
        // Per input, parallel to its prejoin summaries: the index of the requested summary whose
        // planning created each one.
        std::vector<std::vector<std::size_t>> prejoin_summary_sources;
    };

    // Plans from input names and column-name sets (the data-flow graph's planning, which checks
    // the column types later). Every summary must have an expression.
    JoinPlan(const std::vector<PlannerInput> &inputs, std::vector<ColumnDefinition> dimensions,
             std::vector<ColumnDefinition> summaries, ExpressionSemantics::Env &env);

    // Plans from the tables of the inputs and runs the column type checks at once.
    JoinPlan(const std::vector<NamedTable> &inputs, std::vector<ColumnDefinition> dimensions,
             std::vector<ColumnDefinition> summaries, ExpressionSemantics::Env &env);

    // Plans from genesis inputs (anything with name() and table(); table() a table reference
    // or a pointer-like handle to one), as the constructor from named tables.
    template <typename Input>
        requires requires(const Input &input) {
            { input.name() } -> std::convertible_to<Name>;
            input.table();
        }
    JoinPlan(const std::vector<Input> &inputs, std::vector<ColumnDefinition> dimensions,
             std::vector<ColumnDefinition> summaries, ExpressionSemantics::Env &env)
        : JoinPlan(_named_tables(inputs), std::move(dimensions), std::move(summaries), env) {}

    const std::vector<std::vector<ColumnDefinition>> &prejoin_input_summaries() const {
        return _data->prejoin_input_summaries;
    }
    const std::vector<ColumnDefinition> &prejoin_side_table_summaries() const {
        return _data->prejoin_side_table_summaries;
    }
    const std::vector<ColumnDefinition> &post_join_summaries() const { return _data->post_join_summaries; }
    const std::vector<ColumnTypeCheck> &column_type_checks() const { return _data->column_type_checks; }
    const std::vector<std::vector<std::size_t>> &prejoin_summary_sources() const {
        return _data->prejoin_summary_sources;
    }

    // Runs every check in order; the first failure propagates. The maps must cover every input.
    void check_column_types(const ColumnTypeMaps &column_type_maps) const;

    // The plan as text: "PREJOIN INPUT SUMMARIES", per input "  INPUT <i>:" and its summaries as
    // "    <name>: <expression>", the side-table section and the post-join section; every line
    // ends with a newline.
    std::string to_string() const;

private:
    template <typename Input> static std::vector<NamedTable> _named_tables(const std::vector<Input> &inputs) {
        std::vector<NamedTable> tables;
        tables.reserve(inputs.size());
        for (const Input &input : inputs) {
            const auto &table = input.table();
            if constexpr (std::is_convertible_v<decltype(table), const Table::TableBase &>)
                tables.push_back(NamedTable{Name(input.name()), &table});
            else
                tables.push_back(NamedTable{Name(input.name()), &*table});
        }
        return tables;
    }

    std::shared_ptr<const JoinPlanData> _data;
};

} // namespace Vantrel::Genesis
