#include "expression_semantics/annotated/constant_evaluation.hpp"

#include "expression_semantics/annotated/evaluation.hpp"
#include "table/raw_table.hpp"

#include <mutex>

namespace Vantrel::ExpressionSemantics::Evaluator {

using Expressions::Expression;

namespace {

// The depth to which the simplifier's own evaluator computes; deeper ones it refuses.
constexpr std::uint64_t DEEPEST = 1000;

} // namespace

Value evaluate_value(Env &env, const Simplifier *simplifier, const Table::RawTable *table,
                     const Table::WorkingSet *working_set, const Expression &expression) {
    RewriteHistory history;
    if (simplifier) history = [simplifier](const Expression &e) { return simplifier->as_written(e); };
    return evaluate_value(env, history, table, working_set, expression);
}

ConstantValue to_constant_value(const Value &value) {
    const auto code = static_cast<std::uint16_t>(value.interpretation());
    if (value.is_null()) return ConstantValue::null_of(code);
    if (value.is_unknown()) return ConstantValue::unknown_of(code);
    switch (value.interpretation()) {
    case TypeInterpretation::BOOLEAN: return ConstantValue::of(value.boolean_value());
    case TypeInterpretation::INTEGER: return ConstantValue::of(value.integer_value());
    case TypeInterpretation::FIXED100: return ConstantValue::of(Fixed100Value::from_raw(value.as_fixed100()));
    case TypeInterpretation::DOUBLE: return ConstantValue::of(value.as_double());
    case TypeInterpretation::STRING: return ConstantValue::of(value.string_value());
    case TypeInterpretation::DATE: return ConstantValue::of(DateValue::from_raw(value.date_value()));
    case TypeInterpretation::DATETIME:
        return ConstantValue{code, ConstantValue::State::normal, std::int64_t{value.datetime_value()}};
    case TypeInterpretation::PERIOD:
        return ConstantValue{code, ConstantValue::State::normal, std::int64_t{value.period_index()}};
    }
    unreachable();
}

ConstantValue evaluate_constant_by_interpreter(Env &env, Simplifier *simplifier, const Table::TableBase *table,
                                               const Expression &expression) {
    if (expression.node().depth() > DEEPEST) return evaluate_constant_stand_in(env, simplifier, table, expression);
    // The literal null has no type of its own.
    if (const auto *literal = expression.as_literal();
        literal && literal->value().type() == Expressions::ExpressionValueType::EXPR_NULL)
        return ConstantValue::null_of(0);
    std::optional<Table::RawTable> copy;
    const Table::RawTable *raw = dynamic_cast<const Table::RawTable *>(table);
    if (table && !raw) {
        std::vector<Table::RawColumn> columns;
        for (unsigned c = 0; c < table->column_count(); ++c) columns.push_back(table->column_copy(c));
        copy.emplace(table->table_properties(), std::move(columns));
        raw = &*copy;
    }
    try {
        return to_constant_value(evaluate_value(env, simplifier, raw, nullptr, expression));
    } catch (const InternalError &e) {
        // A function whose class another family of calls provides, not registered in this
        // program: the simplifier's own evaluator computes what it can.
        if (std::string(e.what()).find("No wrapper for function ") == std::string::npos) throw;
        return evaluate_constant_stand_in(env, simplifier, table, expression);
    }
}

void install_interpreter_constant_evaluator() {
    static std::once_flag installed;
    std::call_once(installed, [] { install_constant_evaluator(&evaluate_constant_by_interpreter); });
}

} // namespace Vantrel::ExpressionSemantics::Evaluator
