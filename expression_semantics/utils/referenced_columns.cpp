#include "expression_semantics/utils/referenced_columns.hpp"

#include "common/vantrel_error.hpp"

#include <vector>

namespace Vantrel::ExpressionSemantics {

using Expressions::BfsHowToProceed;
using Expressions::Expression;
using Expressions::ExpressionKind;
using Expressions::FunctionCall;

namespace {

bool _is_calc_or_measure(const FunctionCall &call) { return call.name() == "calc" || call.name() == "measure"; }

// Pushes the children of a node so that they are taken left to right from the back of the stack.
void _push_children(const Expression &node, std::vector<const Expression *> &stack) {
    switch (node.kind()) {
    case ExpressionKind::KIND_UNARY: stack.push_back(&node.as_unary_operation()->operand()); break;
    case ExpressionKind::KIND_BINARY:
        stack.push_back(&node.as_binary_operation()->rhs());
        stack.push_back(&node.as_binary_operation()->lhs());
        break;
    case ExpressionKind::KIND_FUNCTION_CALL: {
        const auto &arguments = node.as_function_call()->arguments();
        for (auto argument = arguments.rbegin(); argument != arguments.rend(); ++argument) stack.push_back(&*argument);
        break;
    }
    case ExpressionKind::KIND_LITERAL:
    case ExpressionKind::KIND_METAVAR: break;
    }
}

ColumnNameCallback _insert_first(ReferencedColumns &columns) {
    return [&columns](Name column, Origin origin, const HoistedFunction &, std::size_t) {
        columns.emplace(std::move(column), std::move(origin)); // a name already present keeps its origin
    };
}

} // namespace

void visit_referenced_columns(ColumnNameCallback callback, Env &env, const Expression &expression,
                              const LetBindings &bindings, const FunctionSpecIndex &index) {
    std::function<BfsHowToProceed(const Expression &)> visitor;
    // The subtree of a _previous call, depth first in pre-order.
    auto walk_previous = [&](const Expression &previous) {
        std::vector<const Expression *> stack{&previous};
        while (!stack.empty()) {
            const Expression &node = *stack.back();
            stack.pop_back();
            const FunctionCall *call = node.as_function_call();
            if (!call) {
                _push_children(node, stack);
                continue;
            }
            if (const char *name = letref_name(node)) {
                if (const Expression *bound = bindings.find(Name(name))) bfs_through_bindings(*bound, bindings, visitor);
                continue;
            }
            visit_column_name_arguments(env, *call, callback, index);
            _push_children(node, stack);
        }
    };
    visitor = [&](const Expression &node) {
        const FunctionCall *call = node.as_function_call();
        if (!call) return BfsHowToProceed::CONTINUE;
        if (call->name() == "_previous") {
            walk_previous(node);
            return BfsHowToProceed::SKIP_CHILDREN;
        }
        if (_is_calc_or_measure(*call))
            throw VANTREL_INTERNAL_ERROR("Expression has not been processed: " + expression.to_string());
        visit_column_name_arguments(env, *call, callback, index);
        return BfsHowToProceed::CONTINUE;
    };
    bfs_through_bindings(expression, bindings, visitor);
}

ReferencedColumns get_referenced_columns(Env &env, const Expression &expression, const LetBindings &bindings,
                                         const FunctionSpecIndex &index) {
    ReferencedColumns columns;
    visit_referenced_columns(_insert_first(columns), env, expression, bindings, index);
    return columns;
}

ReferencedColumns get_referenced_columns(Env &env, const Expression &expression, const FunctionSpecIndex &index) {
    auto [bindings, body] = strip_let_bindings(expression);
    return get_referenced_columns(env, body, bindings, index);
}

ReferencedColumns get_referenced_columns(Env &env, const FunctionCall &call, const FunctionSpecIndex &index) {
    if (_is_calc_or_measure(call)) throw VANTREL_INTERNAL_ERROR("Expression has not been simplified: " + call.to_string());
    ReferencedColumns columns;
    visit_column_name_arguments(env, call, _insert_first(columns), index);
    return columns;
}

bool has_order_dependence(const Expression &expression, const FunctionSpecIndex &index) {
    std::vector<const Expression *> stack{&expression};
    while (!stack.empty()) {
        const Expression &node = *stack.back();
        stack.pop_back();
        if (const FunctionCall *call = node.as_function_call()) {
            if (_is_calc_or_measure(*call))
                throw VANTREL_INTERNAL_ERROR("Expression has not been simplified: " + expression.to_string());
            const BuiltinFunction *function = index.find(call->name());
            if (function && !function->signatures.empty() && function->signatures.front().order_dependent) return true;
        }
        _push_children(node, stack);
    }
    return false;
}

} // namespace Vantrel::ExpressionSemantics
