// The registry through which the simplifier rewrites calls of particular built-in functions:
// one callback per function name, applied to a call until it stops changing.
#pragma once

#include "common/logger.hpp"
#include "common/name.hpp"
#include "expression_semantics/utils/let_bindings.hpp"
#include "expressions/expression.hpp"
#include "table/column_type.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace Vantrel::ExpressionSemantics {

// The column type of a column (by name, or null) or of an expression, as the simplifier knows it.
// May be empty.
using ColumnTyper = std::function<Table::ColumnType(const Name *, const Expressions::Expression &)>;

// Receives a call whose arguments are already simplified and returns its replacement, or the
// call itself when nothing is to be rewritten.
using RewriteCallback =
    std::function<Expressions::Expression(const Expressions::Expression &, const LetBindings &, ColumnTyper)>;

class FunctionRewriter {
public:
    struct Entry {
        RewriteCallback callback;
        // Logged as a warning each time the entry is applied, unless empty (deprecations).
        std::string message;
    };

    struct FunctionRewriterData {
        // By exact (case-sensitive) function name.
        std::unordered_map<std::string, Entry> entries;
    };

    // The change of one expression at which the rewriting is taken to loop.
    static constexpr int max_changes = 1000;

    // Copies share the registry.
    FunctionRewriter();

    // Registers the callback under the name; InternalError "Callback already added for '<name>'"
    // when the name has one already (which stays).
    void add(const std::string &name, RewriteCallback callback, std::string message);

    // Applies the callback of the call's function again and again, following the function of each
    // result, until the expression stops changing (canonical text) or is no call with a callback.
    // Calls of _letref are never rewritten. The last changed expression, or nothing when nothing
    // changed; InternalError "It appears the rewriter is looping!" at the thousandth change. At
    // DEBUG level every change of the printed text is logged.
    std::optional<Expressions::Expression> optional_rewrite(const Expressions::Expression &expression,
                                                            const LetBindings &bindings, ColumnTyper typer,
                                                            const Logger &logger) const;

private:
    std::shared_ptr<FunctionRewriterData> _data;
};

} // namespace Vantrel::ExpressionSemantics
