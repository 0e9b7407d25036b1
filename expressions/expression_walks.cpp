#include "expressions/expression_walks.hpp"

#include <cstdint>
#include <deque>
#include <vector>

namespace Vantrel::Expressions {

void bfs(const Expression &root, const std::function<BfsHowToProceed(const Expression &)> &visitor) {
    std::deque<const Expression *> queue;
    queue.push_back(&root);
    while (!queue.empty()) {
        const Expression &node = *queue.front();
        queue.pop_front();
        BfsHowToProceed answer = visitor(node);
        if (answer == BfsHowToProceed::STOP) return;
        if (answer != BfsHowToProceed::CONTINUE) continue;
        switch (node.kind()) {
        case ExpressionKind::KIND_UNARY: queue.push_back(&node.as_unary_operation()->operand()); break;
        case ExpressionKind::KIND_BINARY:
            queue.push_back(&node.as_binary_operation()->lhs());
            queue.push_back(&node.as_binary_operation()->rhs());
            break;
        case ExpressionKind::KIND_FUNCTION_CALL:
            for (const Expression &argument : node.as_function_call()->arguments()) queue.push_back(&argument);
            break;
        default: break;
        }
    }
}

namespace {

struct WorkEntry {
    Expression expression;
    std::int64_t first_child = -1; // -1: the entry's children were not listed
};

} // namespace

std::optional<Expression> transform(const Expression &expression, const TransformCallback &callback, bool repeat) {
    std::vector<WorkEntry> work;
    work.push_back(WorkEntry{expression, -1});
    bool changed = false;

    for (std::size_t i = 0; i < work.size(); ++i) {
        std::optional<Expression> replacement = callback(work[i].expression);
        if (replacement) {
            changed = true;
            work[i].expression = std::move(*replacement);
            if (!repeat) continue; // final: not offered again, children not listed
            while ((replacement = callback(work[i].expression))) work[i].expression = std::move(*replacement);
        }
        // List the children of the entry's (last) expression. The entry is copied first: the
        // list may grow and move its entries.
        Expression current = work[i].expression;
        const auto first_child = static_cast<std::int64_t>(work.size());
        switch (current.kind()) {
        case ExpressionKind::KIND_UNARY:
            work.push_back(WorkEntry{current.as_unary_operation()->operand(), -1});
            work[i].first_child = first_child;
            break;
        case ExpressionKind::KIND_BINARY:
            work.push_back(WorkEntry{current.as_binary_operation()->lhs(), -1});
            work.push_back(WorkEntry{current.as_binary_operation()->rhs(), -1});
            work[i].first_child = first_child;
            break;
        case ExpressionKind::KIND_FUNCTION_CALL: {
            const auto &arguments = current.as_function_call()->arguments();
            if (arguments.empty()) break;
            for (const Expression &argument : arguments) work.push_back(WorkEntry{argument, -1});
            work[i].first_child = first_child;
            break;
        }
        default: break;
        }
    }
    if (!changed) return std::nullopt;

    // Rebuild from the last entry back to the first, so children are final before their parent.
    for (std::size_t i = work.size(); i-- > 0;) {
        WorkEntry &entry = work[i];
        if (entry.first_child < 0) continue;
        const auto first = static_cast<std::size_t>(entry.first_child);
        const Expression &old = entry.expression;
        switch (old.kind()) {
        case ExpressionKind::KIND_UNARY: {
            const UnaryOperation *unary = old.as_unary_operation();
            entry.expression = UnaryOperation(unary->origin(), unary->op(), work[first].expression);
            break;
        }
        case ExpressionKind::KIND_BINARY: {
            const BinaryOperation *binary = old.as_binary_operation();
            entry.expression =
                BinaryOperation(binary->origin(), binary->op(), work[first].expression, work[first + 1].expression);
            break;
        }
        case ExpressionKind::KIND_FUNCTION_CALL: {
            const FunctionCall *call = old.as_function_call();
            std::vector<Expression> arguments;
            arguments.reserve(call->argument_count());
            for (std::size_t k = 0; k < call->argument_count(); ++k) arguments.push_back(work[first + k].expression);
            entry.expression = FunctionCall(call->origin(), call->name(), std::move(arguments));
            break;
        }
        default: unreachable();
        }
    }
    return std::move(work.front().expression);
}

Expression transformed(const Expression &expression, const TransformCallback &callback) {
    std::optional<Expression> result = transform(expression, callback, false);
    return result ? std::move(*result) : expression;
}

} // namespace Vantrel::Expressions
