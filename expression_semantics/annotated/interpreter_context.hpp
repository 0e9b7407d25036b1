// The interpreter contexts: the state of one evaluation of an annotated expression graph.
//
// A column context is one evaluation range (all rows of a table, the rows of a working set, one
// group, or one earlier row) with the per-node value cache, the prepared side tables, the
// previous-row slots and the memory of the texts that run-time functions make. A row context is a
// column context and the current input row; a combiner context gives the combine step of a call
// the column context. A context is used by one thread at a time; several contexts may evaluate
// one (finalised) graph at once.
#pragma once

#include "expression_semantics/annotated/annotated_expression.hpp"
#include "expression_semantics/env.hpp"
#include "expression_semantics/runtime/runtime_values.hpp"
#include "table/raw_table.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Table {
class RawColumn;
class WorkingSet;
} // namespace Vantrel::Table

namespace Vantrel::ExpressionSemantics::Evaluator {

class InterpreterColumnContext;

struct InterpreterRowContext {
    InterpreterColumnContext *column;
    // The row of the table being evaluated (a table row, not a position).
    std::uint32_t current_input_row;
};

struct InterpreterCombinerContext {
    InterpreterColumnContext *column;
};

class InterpreterColumnContext {
public:
    // An empty cache slot per node of the graph; positions unset (-2).
    InterpreterColumnContext(Env &env, const Table::RawTable &table, const AnnotatedExpressionGraph &graph);
    // Releases the texts of the run-time functions and logs "<n> string allocations" at DEBUG.
    ~InterpreterColumnContext();
    InterpreterColumnContext(const InterpreterColumnContext &) = delete;
    InterpreterColumnContext &operator=(const InterpreterColumnContext &) = delete;

    Env &env;
    // Receives the evaluation's messages; catch() replaces it for a while.
    const Logger *logger;
    const Table::RawTable &table;
    StringAllocations string_allocations;
    const AnnotatedExpressionGraph &graph;
    // Position p stands for row (*working_set)[p]; null: position p is row p.
    const Table::WorkingSet *working_set = nullptr;
    // Group g spans positions [breaks[g], breaks[g + 1]).
    const std::vector<std::uint32_t> *breaks = nullptr;
    std::int32_t first_position = -2;
    std::int32_t position_count = -2;
    // The current group (walking groups) or the position of the current row; side-table calls
    // read this row.
    std::int32_t current_index = -2;
    std::vector<std::optional<Value>> cache;
    // The column being filled, when the context belongs to a column filler.
    Table::RawColumn *output_column = nullptr;
    // Previous-row slots: the definitions by slot number and their current values.
    std::vector<const AnnotatedExpression *> slot_definitions;
    std::vector<Value> slot_values;
    // The side tables of the graph's requests, in order.
    std::vector<Table::RawTable> side_tables;
    // The texts of the string ids stored in the output column.
    std::function<std::string(std::uint32_t)> string_lookup;

    // The row of a position.
    std::uint32_t row_at(std::uint32_t position) const;
    // The callback with a row context for every position of the range, in order.
    template <class Callback>
    void for_each_row(Callback &&callback) {
        const auto first = static_cast<std::uint32_t>(first_position);
        const auto end = first + static_cast<std::uint32_t>(position_count);
        for (std::uint32_t p = first; p < end; ++p) {
            InterpreterRowContext row{this, row_at(p)};
            callback(row);
        }
    }
    // for_each_row through the call's filter: an error sets the flag and skips the row, null and
    // false skip it.
    template <class Callback>
    void for_each_filtered_row(const AnnotatedExpression &call, bool &error, Callback &&callback) {
        const AnnotatedExpression *filter = call.extra_argument();
        if (!filter) {
            for_each_row(callback);
            return;
        }
        for_each_row([&](InterpreterRowContext &row) {
            const Value keep = filter->evaluate(row);
            if (keep.is_unknown()) {
                error = true;
                return;
            }
            if (keep.is_null() || !keep.boolean_value()) return;
            callback(row);
        });
    }
    // Sets up the previous-row slots: slot n's definition, and a null of its type per slot.
    void set_up_slots(const std::vector<std::pair<std::int64_t, const AnnotatedExpression *>> &definitions);
    // After a row or group: every slot's definition evaluated in the context, into its slot.
    void update_slots(std::uint32_t row);
};

// The parameters of a typed fold of argument 0 of a summary call over the rows of a context.
struct FoldParameters {
    // Integer-like kinds (integer, fixed100 hundredths, dates, datetimes, booleans): a start and a
    // combining step on 64-bit values.
    std::int64_t integer_start = 0;
    std::function<std::int64_t(std::int64_t accumulator, std::int64_t value)> combine_integer;
    // Doubles: a start, a combining step and a finishing step.
    double double_start = 0.0;
    std::function<double(double accumulator, double value)> combine_double;
    std::function<double(double accumulator)> finish_double;
    // Strings, for folds that take them.
    std::function<void(std::string &accumulator, const std::string &value)> combine_text;
    // The results when no row contributed and when an error value was seen.
    Value no_rows;
    Value on_error;
};

// Folds argument 0 of the call over the rows of the context (through the call's filter): a raw
// column read directly when argument 0 is value("name") of a non-double, non-string column named
// exactly so; else argument 0 evaluated per row, nulls not contributing. An error value anywhere
// gives on_error; no contribution gives no_rows.
Value fold_rows(InterpreterColumnContext &context, const AnnotatedFunctionCall &call, const FoldParameters &parameters);

} // namespace Vantrel::ExpressionSemantics::Evaluator
