#include "expression_semantics/annotated/interpreter_context.hpp"

#include "expression_semantics/annotated/annotated_expression_graph.hpp"
#include "expression_semantics/annotated/group_fold.hpp"
#include "expression_semantics/utils/evaluator_utilities.hpp"
#include "table/cell_access.hpp"
#include "table/raw_column.hpp"
#include "table/working_set.hpp"

namespace Vantrel::ExpressionSemantics::Evaluator {

InterpreterColumnContext::InterpreterColumnContext(Env &env_, const Table::RawTable &table_,
                                                   const AnnotatedExpressionGraph &graph_)
    : env(env_), logger(&env_.logger), table(table_), graph(graph_), cache(graph_.vertex_capacity()) {}

InterpreterColumnContext::~InterpreterColumnContext() {
    const std::uint64_t count = string_allocations.count;
    string_allocations_clear(&string_allocations);
    env.logger.debug(std::to_string(count) + " string allocations");
}

std::uint32_t InterpreterColumnContext::row_at(std::uint32_t position) const {
    return working_set ? (*working_set)[position] : position;
}

void InterpreterColumnContext::set_up_slots(
    const std::vector<std::pair<std::int64_t, const AnnotatedExpression *>> &definitions) {
    std::int64_t largest = -1;
    for (const auto &[slot, definition] : definitions) largest = std::max(largest, slot);
    slot_definitions.assign(static_cast<std::size_t>(largest + 1), nullptr);
    slot_values.clear();
    for (const auto &[slot, definition] : definitions) {
        slot_definitions[static_cast<std::size_t>(slot)] = definition;
        const Table::ColumnType &type = definition->type();
        slot_values.push_back(
            Value::null_of(type.interpretation(), type.is_period() ? type.period_calendar() : PeriodCalendarPtr()));
    }
}

void InterpreterColumnContext::update_slots(std::uint32_t row) {
    for (std::size_t slot = 0; slot < slot_definitions.size(); ++slot) {
        if (!slot_definitions[slot]) continue;
        InterpreterRowContext row_context{this, row};
        if (slot >= slot_values.size()) slot_values.resize(slot + 1);
        slot_values[slot] = slot_definitions[slot]->evaluate(row_context);
    }
}

// ---- the typed fold ----

namespace {

// The column that argument 0 reads directly: value("name") of a column named exactly so.
const Table::RawColumn *_fast_fold_column(const InterpreterColumnContext &context, const AnnotatedFunctionCall &call) {
    if (call.num_sub_expressions() == 0) return nullptr;
    const auto *value_call = call.argument(0)->expression().as_function_call();
    if (!value_call || value_call->name() != "value" || value_call->arguments().size() != 1) return nullptr;
    const char *name = string_literal_text(value_call->arguments()[0]);
    if (!name) return nullptr;
    for (const Table::RawColumn &column : context.table.columns()) {
        if (column.name().text() != name) continue;
        if (column.type().is_double() || column.type().is_string() || !column.head()) return nullptr;
        return &column;
    }
    return nullptr;
}

template <class Cell>
void _fold_cells(InterpreterColumnContext &context, const AnnotatedFunctionCall &call, const Table::RawColumn &column,
                 const FoldParameters &parameters, std::int64_t &accumulator, bool &seen, bool &error) {
    const auto *cells = static_cast<const Cell *>(column.head());
    const std::uint32_t rows = column.row_count();
    auto take = [&](std::uint32_t r) {
        Table::_column_check_index(r, rows);
        Cell cell;
        std::memcpy(&cell, cells + r, sizeof(Cell));
        if (cell == Table::CellSentinels<Cell>::error) return void(error = true);
        if (cell == Table::CellSentinels<Cell>::null) return;
        accumulator = parameters.combine_integer(accumulator, static_cast<std::int64_t>(cell));
        seen = true;
    };
    if (!call.extra_argument()) {
        // Straight over the positions: no row context per cell.
        const auto first = static_cast<std::uint32_t>(context.first_position);
        const auto end = first + static_cast<std::uint32_t>(context.position_count);
        if (context.working_set)
            for (std::uint32_t p = first; p < end; ++p) take((*context.working_set)[p]);
        else
            for (std::uint32_t p = first; p < end; ++p) take(p);
        return;
    }
    context.for_each_filtered_row(call, error, [&](InterpreterRowContext &row) { take(row.current_input_row); });
}

} // namespace

Value fold_rows(InterpreterColumnContext &context, const AnnotatedFunctionCall &call, const FoldParameters &parameters) {
    bool error = false;
    bool seen = false;
    const TypeInterpretation interpretation = call.interpretation();
    const PeriodCalendarPtr calendar = call.type().is_period() ? call.type().period_calendar() : PeriodCalendarPtr();
    const Table::RawColumn *column = _fast_fold_column(context, call);
    if (column && column->type().interpretation() == interpretation) {
        std::int64_t accumulator = parameters.integer_start;
        const Table::ColumnType &type = column->type();
        switch (type.code() & 0x1C) {
        case 0x00: _fold_cells<std::uint8_t>(context, call, *column, parameters, accumulator, seen, error); break;
        case 0x04: _fold_cells<std::int8_t>(context, call, *column, parameters, accumulator, seen, error); break;
        case 0x08: _fold_cells<std::uint16_t>(context, call, *column, parameters, accumulator, seen, error); break;
        case 0x0C: _fold_cells<std::int16_t>(context, call, *column, parameters, accumulator, seen, error); break;
        case 0x10: _fold_cells<std::uint32_t>(context, call, *column, parameters, accumulator, seen, error); break;
        case 0x14: _fold_cells<std::int32_t>(context, call, *column, parameters, accumulator, seen, error); break;
        case 0x1C: _fold_cells<std::int64_t>(context, call, *column, parameters, accumulator, seen, error); break;
        default: unreachable();
        }
        if (error) return parameters.on_error;
        return seen ? value_of_accumulator(interpretation, accumulator, calendar) : parameters.no_rows;
    }
    const AnnotatedExpression *argument = call.argument(0);
    switch (interpretation) {
    case TypeInterpretation::DOUBLE: {
        double accumulator = parameters.double_start;
        context.for_each_filtered_row(call, error, [&](InterpreterRowContext &row) {
            const Value v = argument->evaluate(row);
            if (v.is_unknown()) return void(error = true);
            if (v.is_null()) return;
            accumulator = parameters.combine_double(accumulator, v.as_double());
            seen = true;
        });
        if (error) return parameters.on_error;
        if (!seen) return parameters.no_rows;
        return Value::from_double(parameters.finish_double ? parameters.finish_double(accumulator) : accumulator);
    }
    case TypeInterpretation::STRING: {
        std::string accumulator;
        context.for_each_filtered_row(call, error, [&](InterpreterRowContext &row) {
            const Value v = argument->evaluate(row);
            if (v.is_unknown()) return void(error = true);
            if (v.is_null()) return;
            parameters.combine_text(accumulator, v.string_value());
            seen = true;
        });
        if (error) return parameters.on_error;
        return seen ? Value::string(std::move(accumulator)) : parameters.no_rows;
    }
    default: {
        std::int64_t accumulator = parameters.integer_start;
        context.for_each_filtered_row(call, error, [&](InterpreterRowContext &row) {
            const Value v = argument->evaluate(row);
            if (v.is_unknown()) return void(error = true);
            if (v.is_null()) return;
            std::int64_t raw;
            switch (v.interpretation()) {
            case TypeInterpretation::DATE:
            case TypeInterpretation::PERIOD: raw = v.to_i32(); break;
            case TypeInterpretation::BOOLEAN: raw = v.boolean_value() ? 1 : 0; break;
            case TypeInterpretation::INTEGER:
                raw = interpretation == TypeInterpretation::FIXED100 ? v.as_fixed100() : v.to_i64();
                break;
            default: raw = v.to_i64(); break;
            }
            accumulator = parameters.combine_integer(accumulator, raw);
            seen = true;
        });
        if (error) return parameters.on_error;
        return seen ? value_of_accumulator(interpretation, accumulator, calendar) : parameters.no_rows;
    }
    }
}

} // namespace Vantrel::ExpressionSemantics::Evaluator
