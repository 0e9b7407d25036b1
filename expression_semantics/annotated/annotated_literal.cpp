#include "expression_semantics/annotated/annotated_literal.hpp"

#include "expression_semantics/annotated/annotated_expression_graph.hpp"
#include "expression_semantics/annotated/interpreter_context.hpp"
#include "expression_semantics/annotated/type_errors.hpp"

namespace Vantrel::ExpressionSemantics::Evaluator {

using Expressions::Expression;
using Expressions::ExpressionValueType;
using Table::ColumnType;
using Table::TypeSignedness;
using Table::TypeWidth;

namespace {

ColumnType _numeric(TypeInterpretation interpretation, TypeWidth width, TypeSignedness signedness) {
    ColumnType type(interpretation, width, signedness);
    type.validate();
    return type;
}

ColumnType _positive(TypeInterpretation interpretation, std::int64_t v) {
    if (v <= 253) return _numeric(interpretation, TypeWidth::ONE_BYTE, TypeSignedness::UNSIGNED);
    if (v <= 65533) return _numeric(interpretation, TypeWidth::TWO_BYTES, TypeSignedness::UNSIGNED);
    if (v <= 4294967293LL) return _numeric(interpretation, TypeWidth::FOUR_BYTES, TypeSignedness::UNSIGNED);
    return _numeric(interpretation, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED);
}

ColumnType _negative(TypeInterpretation interpretation, std::int64_t v) {
    if (v >= -126) return _numeric(interpretation, TypeWidth::ONE_BYTE, TypeSignedness::SIGNED);
    if (v >= -32766) return _numeric(interpretation, TypeWidth::TWO_BYTES, TypeSignedness::SIGNED);
    if (v >= -2147483646LL) return _numeric(interpretation, TypeWidth::FOUR_BYTES, TypeSignedness::SIGNED);
    return _numeric(interpretation, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED);
}

} // namespace

ColumnType integer_literal_type(std::int64_t value) {
    return value >= 0 ? _positive(TypeInterpretation::INTEGER, value) : _negative(TypeInterpretation::INTEGER, value);
}

ColumnType fixed100_literal_type(std::int64_t hundredths) {
    return hundredths >= 1 ? _positive(TypeInterpretation::FIXED100, hundredths)
                           : _negative(TypeInterpretation::FIXED100, hundredths);
}

Expression AnnotatedLiteral::reconstruct_expression(const Origin &, std::vector<Expression>,
                                                    std::optional<Expression>) const {
    return expression();
}

void AnnotatedLiteral::type_expression(AnnotationBaton &baton) {
    const Expressions::ExpressionValue &v = literal_value();
    ColumnType type;
    switch (v.type()) {
    case ExpressionValueType::EXPR_NULL: raise_type_error(baton, *this, "A literal null can't work here");
    case ExpressionValueType::EXPR_BOOLEAN:
        type = _numeric(TypeInterpretation::BOOLEAN, TypeWidth::ONE_BYTE, TypeSignedness::UNSIGNED);
        break;
    case ExpressionValueType::EXPR_INTEGER: type = integer_literal_type(v.integer_value()); break;
    case ExpressionValueType::EXPR_FIXED100: type = fixed100_literal_type(v.fixed100_value().hundredths()); break;
    case ExpressionValueType::EXPR_DOUBLE:
        type = _numeric(TypeInterpretation::DOUBLE, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED);
        break;
    case ExpressionValueType::EXPR_STRING:
        type = ColumnType::string_column(1);
        if (*v.string_value() == '\0') type = type.with_nulls();
        type.validate();
        break;
    }
    Typing typing;
    typing.type = type;
    typing.mode = EvaluationMode::CONSTANT;
    typing.mode_known = true;
    typing.preevaluable = true;
    typing.makes_new_strings = v.type() == ExpressionValueType::EXPR_STRING;
    _typing = std::move(typing);
    _preevaluated.emplace(Value::from_literal(v), expression());
}

void AnnotatedLiteral::emit_type_constraints(std::vector<TypeConstraint> &constraints,
                                             const VariableLookup &lookup) const {
    TypeInterpretation interpretation;
    switch (literal_value().type()) {
    case ExpressionValueType::EXPR_NULL: return;
    case ExpressionValueType::EXPR_BOOLEAN: interpretation = TypeInterpretation::BOOLEAN; break;
    case ExpressionValueType::EXPR_INTEGER: interpretation = TypeInterpretation::INTEGER; break;
    case ExpressionValueType::EXPR_FIXED100: interpretation = TypeInterpretation::FIXED100; break;
    case ExpressionValueType::EXPR_DOUBLE: interpretation = TypeInterpretation::DOUBLE; break;
    case ExpressionValueType::EXPR_STRING: interpretation = TypeInterpretation::STRING; break;
    default: unreachable();
    }
    constraints.push_back(TypeConstraint::is(lookup(vertex()), interpretation));
}

Value AnnotatedLiteral::evaluate(InterpreterColumnContext &context) const {
    if (_preevaluated) return _preevaluated->first;
    std::optional<Value> &slot = context.cache[node_index()];
    if (!slot) slot = Value::from_literal(literal_value());
    return *slot;
}

Value AnnotatedLiteral::evaluate(InterpreterRowContext &context) const { return evaluate(*context.column); }

Value AnnotatedLiteral::combine(InterpreterCombinerContext &context, const std::vector<Value> &) const {
    return evaluate(*context.column);
}

} // namespace Vantrel::ExpressionSemantics::Evaluator
