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

namespace {

// The children of an operation or call node, in order; nothing for leaves.
std::vector<Expression> children_of(const Expression &expression) {
    switch (expression.kind()) {
    case ExpressionKind::KIND_UNARY: return {expression.as_unary_operation()->operand()};
    case ExpressionKind::KIND_BINARY:
        return {expression.as_binary_operation()->lhs(), expression.as_binary_operation()->rhs()};
    case ExpressionKind::KIND_FUNCTION_CALL: return expression.as_function_call()->arguments();
    default: return {};
    }
}

// The node rebuilt over new children, with its own origin, operator or name.
Expression rebuilt_over(const Expression &expression, std::vector<Expression> children) {
    switch (expression.kind()) {
    case ExpressionKind::KIND_UNARY: {
        const UnaryOperation *unary = expression.as_unary_operation();
        return UnaryOperation(unary->origin(), unary->op(), std::move(children[0]));
    }
    case ExpressionKind::KIND_BINARY: {
        const BinaryOperation *binary = expression.as_binary_operation();
        return BinaryOperation(binary->origin(), binary->op(), std::move(children[0]), std::move(children[1]));
    }
    case ExpressionKind::KIND_FUNCTION_CALL: {
        const FunctionCall *call = expression.as_function_call();
        return FunctionCall(call->origin(), call->name(), std::move(children));
    }
    default: unreachable();
    }
}

const Expression *child_at(const Expression &expression, std::size_t index) {
    switch (expression.kind()) {
    case ExpressionKind::KIND_UNARY: return &expression.as_unary_operation()->operand();
    case ExpressionKind::KIND_BINARY:
        return index == 0 ? &expression.as_binary_operation()->lhs() : &expression.as_binary_operation()->rhs();
    case ExpressionKind::KIND_FUNCTION_CALL: return &expression.as_function_call()->arguments()[index];
    default: unreachable();
    }
}

std::size_t child_count(const Expression &expression) {
    switch (expression.kind()) {
    case ExpressionKind::KIND_UNARY: return 1;
    case ExpressionKind::KIND_BINARY: return 2;
    case ExpressionKind::KIND_FUNCTION_CALL: return expression.as_function_call()->argument_count();
    default: return 0;
    }
}

} // namespace

std::optional<Expression> rewrite_bottom_up(const Expression &expression, const TransformCallback &callback) {
    // The nodes in pre-order with the children taken right to left: read backwards, that is
    // every node after its children, the children left to right.
    struct Entry {
        const Expression *expression;
        std::size_t parent;
        std::size_t slot;
        std::vector<Expression> children; // the node's new children, once one of them was replaced
    };
    std::vector<Entry> order;
    std::vector<Entry> stack;
    stack.push_back(Entry{&expression, 0, 0, {}});
    while (!stack.empty()) {
        Entry entry = std::move(stack.back());
        stack.pop_back();
        const std::size_t index = order.size();
        const Expression &node = *entry.expression;
        order.push_back(std::move(entry));
        const std::size_t count = child_count(node);
        for (std::size_t k = 0; k < count; ++k) stack.push_back(Entry{child_at(node, k), index, k, {}});
    }
    std::optional<Expression> result;
    for (std::size_t i = order.size(); i-- > 0;) {
        Entry &entry = order[i];
        std::optional<Expression> changed;
        if (!entry.children.empty()) changed = rebuilt_over(*entry.expression, std::move(entry.children));
        if (std::optional<Expression> replacement = callback(changed ? *changed : *entry.expression))
            changed = std::move(replacement);
        if (!changed) continue;
        if (i == 0) {
            result = std::move(changed);
            break;
        }
        Entry &parent = order[entry.parent];
        if (parent.children.empty()) parent.children = children_of(*parent.expression);
        parent.children[entry.slot] = std::move(*changed);
    }
    return result;
}

Expression transformed(const Expression &expression, const TransformCallback &callback) {
    std::optional<Expression> result = transform(expression, callback, false);
    return result ? std::move(*result) : expression;
}

} // namespace Vantrel::Expressions
