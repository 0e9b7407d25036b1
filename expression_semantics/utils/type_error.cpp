#include "expression_semantics/utils/type_error.hpp"

namespace Vantrel::ExpressionSemantics::Evaluator {

using Expressions::Expression;

namespace {
std::string _backquoted(const Expression &expression) { return "`" + expression.to_string() + "`"; }
} // namespace

std::string build_type_error_message(const Expression &expression, const Expression &subexpression,
                                     const std::optional<Expression> &source_call,
                                     const std::optional<Expression> &rewrite, const std::string &text) {
    if (subexpression == expression) return "Type error in expression " + _backquoted(expression) + ": " + text;
    const std::string head = "Type error: " + text + " in subexpression " + _backquoted(subexpression);
    if (!source_call || subexpression == *source_call) return head + " under expression " + _backquoted(expression);
    if (rewrite && *rewrite != *source_call)
        return head + " which was created when " + _backquoted(*source_call) + " got rewritten to " + _backquoted(*rewrite);
    return head + " under expression " + _backquoted(*source_call);
}

TypeError::TypeError(Expression expression, Expression subexpression, std::optional<Expression> source_call,
                     std::optional<Expression> rewrite, const std::string &text)
    : VantrelError(expression.origin(), build_type_error_message(expression, subexpression, source_call, rewrite, text)),
      _expression(std::move(expression)), _subexpression(std::move(subexpression)),
      _source_call(std::move(source_call)), _rewrite(std::move(rewrite)) {}

} // namespace Vantrel::ExpressionSemantics::Evaluator
