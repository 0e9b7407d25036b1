// The error raised when an expression does not type.
#pragma once

#include "common/vantrel_error.hpp"
#include "expressions/expression.hpp"

#include <optional>
#include <string>

namespace Vantrel::ExpressionSemantics::Evaluator {

// The message of a type error: the text, placed by where the failing subexpression stands in
// the expression being typed (expressions printed between backquotes):
//   the whole expression:   "Type error in expression `e`: text"
//   no rewrite behind it:   "Type error: text in subexpression `s` under expression `e`"
//   made by a rewrite:      "Type error: text in subexpression `s` which was created when `c` got
//                            rewritten to `r`"
//   a rewrite that changed nothing (or none recorded): "... in subexpression `s` under expression `c`"
// The comparisons are by canonical text.
std::string build_type_error_message(const Expressions::Expression &expression,
                                     const Expressions::Expression &subexpression,
                                     const std::optional<Expressions::Expression> &source_call,
                                     const std::optional<Expressions::Expression> &rewrite, const std::string &text);

class TypeError : public VantrelError {
public:
    // At the origin of the expression being typed.
    TypeError(Expressions::Expression expression, Expressions::Expression subexpression,
              std::optional<Expressions::Expression> source_call, std::optional<Expressions::Expression> rewrite,
              const std::string &text);

    // The expression being typed.
    const Expressions::Expression &expression() const { return _expression; }
    // Where typing failed.
    const Expressions::Expression &subexpression() const { return _subexpression; }
    // The call the subexpression was created from by a rewrite, and what it was rewritten to.
    const std::optional<Expressions::Expression> &source_call() const { return _source_call; }
    const std::optional<Expressions::Expression> &rewrite() const { return _rewrite; }

private:
    Expressions::Expression _expression;
    Expressions::Expression _subexpression;
    std::optional<Expressions::Expression> _source_call;
    std::optional<Expressions::Expression> _rewrite;
};

} // namespace Vantrel::ExpressionSemantics::Evaluator
