#include "expression_semantics/simplifier/conditional_rewrites.hpp"

#include "common/vantrel_error.hpp"
#include "expression_semantics/simplifier/literal_comparison.hpp"

namespace Vantrel::ExpressionSemantics {

using Expressions::BinaryOperator;
using Expressions::Expression;
using Expressions::ExpressionValueType;
using Expressions::ExprGen;
using Expressions::FunctionCall;
using Expressions::Literal;

namespace {

bool _is_null_literal(const Expression &expression) {
    const Literal *literal = expression.as_literal();
    return literal && literal->value().type() == ExpressionValueType::EXPR_NULL;
}

bool _is_number(const Table::ColumnType &type) { return type.is_integer() || type.is_fixed100() || type.is_double(); }

} // namespace

Expression rewrite_case(const Expression &call) {
    const FunctionCall *fc = call.as_function_call();
    const std::vector<Expression> &args = fc->arguments();
    VANTREL_ASSERT(args.size() >= 3);
    if (args.size() % 2 == 0) throw VantrelError(call.origin(), fc->name() + "() takes an odd number of arguments");
    const ExprGen gen(call.origin());
    Expression result = args.back();
    for (std::size_t i = args.size() - 1; i >= 2; i -= 2)
        result = gen.make_function_call("if", {args[i - 2], args[i - 1], std::move(result)});
    return result;
}

Expression rewrite_match(const Expression &call) {
    const std::vector<Expression> &args = call.as_function_call()->arguments();
    VANTREL_ASSERT(args.size() >= 2);
    const ExprGen gen(call.origin());
    const ExprGen generated{Origin()};
    Expression result = generated.make_integer_literal(0);
    for (std::size_t j = args.size() - 1; j >= 1; --j)
        result = gen.make_function_call("if", {gen.make_binary_operation(BinaryOperator::EQ, args[0], args[j]),
                                                generated.make_integer_literal(static_cast<std::int64_t>(j)),
                                                std::move(result)});
    return result;
}

Expression rewrite_coalesce(const Expression &call) {
    const std::vector<Expression> &args = call.as_function_call()->arguments();
    const ExprGen gen(call.origin());
    std::vector<Expression> arguments;
    arguments.reserve(args.size() + 1);
    arguments.push_back(gen.make_integer_literal(1));
    arguments.insert(arguments.end(), args.begin(), args.end());
    return gen.make_function_call("coalesce_nth", std::move(arguments));
}

Expression rewrite_if(const Expression &call, const LetBindings &, ColumnTyper typer) {
    const FunctionCall *fc = call.as_function_call();
    if (fc->argument_count() != 3) return call;
    const Expressions::BinaryOperation *test = fc->arguments()[0].as_binary_operation();
    if (!test || test->op() != BinaryOperator::EQ) return call;
    const Literal *left = test->lhs().as_literal();
    const Literal *right = test->rhs().as_literal();
    if (!left || !right) return call;
    // Decided as "=" decides it when the expression runs (1 = 1.0 holds); literals "=" does not
    // compare (a text and a number) are left to typing, which reports them.
    const std::optional<bool> equal = literals_equal_as_compared(*left, *right);
    if (!equal) return call;
    const Expression &chosen = fc->arguments()[*equal ? 1 : 2];
    if (_is_null_literal(chosen)) return call;
    if (!arguments_have_common_type(typer, *fc, {1, 2})) return call;
    return chosen;
}

bool arguments_have_common_type(const ColumnTyper &typer, const FunctionCall &call, const std::vector<std::size_t> &indices) {
    // Without column types nothing is known to fit together.
    if (!typer) return indices.empty();
    std::optional<Table::ColumnType> common;
    for (std::size_t i : indices) {
        const Table::ColumnType type = typer(nullptr, call.argument(i));
        if (!common) {
            common = type;
            continue;
        }
        common = common_column_type(*common, type);
        if (!common) return false;
    }
    return true;
}

std::optional<Table::ColumnType> common_column_type(const Table::ColumnType &a, const Table::ColumnType &b) {
    const bool a_number = _is_number(a), b_number = _is_number(b);
    if (a_number && b_number) {
        if (a.is_double()) return a;
        if (b.is_double()) return b;
        if (a.is_fixed100()) return a;
        if (b.is_fixed100()) return b;
        return Table::ColumnType::accommodating_type(a, b);
    }
    if (a_number || b_number) return std::nullopt;
    if (a.interpretation() != b.interpretation()) return std::nullopt;
    return Table::ColumnType::accommodating_type(a, b);
}

} // namespace Vantrel::ExpressionSemantics
