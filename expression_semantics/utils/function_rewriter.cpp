#include "expression_semantics/utils/function_rewriter.hpp"

#include "common/vantrel_error.hpp"

namespace Vantrel::ExpressionSemantics {

using Expressions::Expression;
using Expressions::FunctionCall;

FunctionRewriter::FunctionRewriter() : _data(std::make_shared<FunctionRewriterData>()) {}

void FunctionRewriter::add(const std::string &name, RewriteCallback callback, std::string message) {
    if (_data->entries.count(name)) throw VANTREL_INTERNAL_ERROR("Callback already added for '" + name + "'");
    _data->entries.emplace(name, Entry{std::move(callback), std::move(message)});
}

std::optional<Expression> FunctionRewriter::optional_rewrite(const Expression &expression, const LetBindings &bindings,
                                                             ColumnTyper typer, const Logger &logger) const {
    Expression current = expression;
    int changes = 0;
    for (;;) {
        const FunctionCall *call = current.as_function_call();
        if (!call || call->name() == "_letref") break;
        auto found = _data->entries.find(call->name());
        if (found == _data->entries.end()) break;
        const Entry &entry = found->second;
        if (!entry.message.empty()) logger.warning(current.origin().to_string() + ": " + entry.message);
        Expression candidate = entry.callback(current, bindings, typer);
        if (logger.debug_enabled()) {
            std::string before = current.to_string();
            std::string after = candidate.to_string();
            if (before != after) logger.debug("Rewrote expression `" + before + "` to `" + after + "`");
        }
        if (candidate == current) break;
        current = std::move(candidate);
        if (++changes >= max_changes) throw VANTREL_INTERNAL_ERROR("It appears the rewriter is looping!");
    }
    if (changes == 0) return std::nullopt;
    return current;
}

} // namespace Vantrel::ExpressionSemantics
