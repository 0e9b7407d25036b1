#include "expression_semantics/utils/evaluator_utilities.hpp"

namespace Vantrel::ExpressionSemantics {

const char *string_literal_text(const Expressions::Expression &expression) {
    const Expressions::Literal *literal = expression.as_literal();
    if (!literal || literal->value().type() != Expressions::ExpressionValueType::EXPR_STRING) return nullptr;
    return literal->value().string_value();
}

Table::ColumnType date_type() { return Table::ColumnType::date_column(4, Table::TypeSignedness::SIGNED); }

Expressions::Expression transform_or_same(const Expressions::Expression &expression,
                                          const Expressions::TransformCallback &callback, bool repeat) {
    std::optional<Expressions::Expression> result = Expressions::transform(expression, callback, repeat);
    return result ? std::move(*result) : expression;
}

Expressions::Expression make_function_call(const Origin &origin, std::string name, Expressions::Expression first,
                                           Expressions::Expression second, Expressions::Expression third) {
    return Expressions::ExprGen(origin).make_function_call(
        std::move(name), {std::move(first), std::move(second), std::move(third)});
}

} // namespace Vantrel::ExpressionSemantics
