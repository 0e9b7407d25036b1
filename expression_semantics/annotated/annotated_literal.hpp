// The annotated node of a literal: typed as the narrowest column type that holds it, constant,
// and its own value in every context.
#pragma once

#include "expression_semantics/annotated/annotated_expression.hpp"

namespace Vantrel::ExpressionSemantics::Evaluator {

class AnnotatedLiteral : public AnnotatedExpression {
public:
    using AnnotatedExpression::AnnotatedExpression;

    // The source expression; arguments and filter are ignored.
    Expressions::Expression reconstruct_expression(const Origin &origin, std::vector<Expressions::Expression> arguments,
                                                   std::optional<Expressions::Expression> filter) const override;
    // Integers: 0..253 one unsigned byte, ..65533 two, ..4294967293 four, then 8 signed; -126..-1
    // one signed byte, ..-32766 two, ..-2147483646 four, then 8. Fixed100 hundredths likewise,
    // zero and below signed. Doubles 8 bytes; strings one byte wide (the empty string nullable);
    // booleans. A null literal: "A literal null can't work here".
    void type_expression(AnnotationBaton &baton) override;
    void emit_type_constraints(std::vector<TypeConstraint> &constraints, const VariableLookup &lookup) const override;
    Value evaluate(InterpreterRowContext &context) const override;
    Value evaluate(InterpreterColumnContext &context) const override;
    Value combine(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;

    const Expressions::ExpressionValue &literal_value() const { return expression().as_literal()->value(); }
};

// The column type of an integer literal, and of a fixed100 literal's hundredths.
Table::ColumnType integer_literal_type(std::int64_t value);
Table::ColumnType fixed100_literal_type(std::int64_t hundredths);

} // namespace Vantrel::ExpressionSemantics::Evaluator
