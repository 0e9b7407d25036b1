#include "expression_semantics/simplifier/string_list_rewrites.hpp"

#include "common/vantrel_error.hpp"
#include "expression_semantics/env.hpp"
#include "expression_semantics/utils/evaluator_utilities.hpp"
#include "expressions/expression_walks.hpp"

#include <boost/regex.hpp>

#include <functional>
#include <string>
#include <vector>

namespace Vantrel::ExpressionSemantics {

using Expressions::BinaryOperator;
using Expressions::Expression;
using Expressions::ExprGen;
using Expressions::FunctionCall;

Expression rewrite_rsubstr(const Expression &call) {
    const std::vector<Expression> &args = call.as_function_call()->arguments();
    if (args.size() != 2) return call;
    const ExprGen gen(call.origin());
    const Expression &text = args[0];
    const Expression &start = args[1];
    Expression length = gen.make_binary_operation(
        BinaryOperator::ADD,
        gen.make_binary_operation(BinaryOperator::SUB, gen.make_function_call("length", {text}), start),
        gen.make_integer_literal(1));
    return gen.make_function_call(
        "if", {gen.make_function_call("is_null", {start}),
               gen.make_function_call("error", {gen.make_string_literal("Null start index")}),
               gen.make_function_call("substr", {text, gen.make_integer_literal(1), std::move(length)})});
}

Expression rewrite_concat(const Expression &call, const ColumnTyper &typer) {
    const std::vector<Expression> &args = call.as_function_call()->arguments();
    VANTREL_ASSERT(args.size() >= 1);
    if (args.size() == 1) return args.front();
    const ExprGen gen(call.origin());
    std::size_t num_emitted = 0;
    // The left half is built, and so checked, before the right one: the first argument that is
    // not a string, in argument order, is the one reported.
    std::function<Expression(std::size_t, std::size_t)> tree = [&](std::size_t lo, std::size_t hi) -> Expression {
        if (lo == hi) {
            ++num_emitted;
            const Expression &leaf = args[lo];
            if (typer) {
                std::optional<Table::ColumnType> type;
                try {
                    type = typer(nullptr, leaf);
                } catch (const InternalError &) {
                    throw;
                } catch (const VantrelError &) {
                    // A type the typer cannot give: the argument goes unchecked.
                }
                if (type && !type->is_string()) throw VantrelError(leaf.origin(), "Argument to `concat()` must be a string");
            }
            return leaf;
        }
        const std::size_t mid = lo + (hi - lo) / 2;
        Expression left = tree(lo, mid);
        Expression right = tree(mid + 1, hi);
        return gen.make_binary_operation(BinaryOperator::ADD, std::move(left), std::move(right));
    };
    Expression result = tree(0, args.size() - 1);
    VANTREL_ASSERT(num_emitted == args.size());
    return result;
}

Expression rewrite_is_in_list(const Expression &call) {
    const std::vector<Expression> &args = call.as_function_call()->arguments();
    VANTREL_ASSERT(args.size() == 2 || args.size() == 3);
    std::string pattern = ",\\s*";
    if (args.size() == 3) {
        const char *delimiter = string_literal_text(args[2]);
        if (!delimiter)
            throw VantrelError(args[2].origin(), "The third argument to is_in_list() must simplify to a literal string");
        pattern = delimiter;
    }
    const char *list = string_literal_text(args[1]);
    if (!list) throw VantrelError(args[1].origin(), "The second argument to is_in_list() must simplify to a literal string");

    std::vector<std::string> pieces;
    const Origin &delimiter_origin = args.size() == 3 ? args[2].origin() : call.origin();
    try {
        const boost::regex delimiter(pattern, boost::regex::perl);
        const std::string text(list);
        std::string::const_iterator last = text.begin();
        for (boost::sregex_iterator match(text.begin(), text.end(), delimiter), end; match != end; ++match) {
            pieces.emplace_back(last, (*match)[0].first);
            last = (*match)[0].second;
        }
        pieces.emplace_back(last, text.end());
    } catch (const std::exception &e) {
        // Boost.Regex refuses an invalid pattern, and a match that grows too complex, with its own
        // exceptions: the user sees them as an error of the delimiter.
        throw VantrelError(delimiter_origin, "Invalid delimiter in is_in_list(): " + std::string(e.what()));
    }

    const ExprGen gen(call.origin());
    const ExprGen at_list(args[1].origin());
    std::vector<Expression> arguments;
    arguments.reserve(pieces.size() + 1);
    arguments.push_back(args[0]);
    for (const std::string &piece : pieces) arguments.push_back(at_list.make_string_literal(piece));
    return gen.make_function_call("is_in", std::move(arguments));
}

Expression debug_wrap(const Expression &expression) {
    std::optional<Expression> wrapped = Expressions::rewrite_bottom_up(expression, [](const Expression &node) -> std::optional<Expression> {
        switch (node.kind()) {
        case Expressions::ExpressionKind::KIND_UNARY:
        case Expressions::ExpressionKind::KIND_BINARY:
        case Expressions::ExpressionKind::KIND_FUNCTION_CALL:
            return ExprGen(node.origin()).make_function_call("_debug", {node});
        default: return std::nullopt;
        }
    });
    return wrapped ? std::move(*wrapped) : expression;
}

Expression rewrite_verbose(const Expression &call) { return debug_wrap(call.as_function_call()->argument(0)); }

Expression rewrite_group_match(const Env &env, const Expression &call) {
    const std::vector<Expression> &args = call.as_function_call()->arguments();
    VANTREL_ASSERT(args.size() == 1);
    const ExprGen gen(call.origin());
    if (!env.user || env.user->groups.empty())
        return gen.make_function_call("_null_for", {gen.make_boolean_literal(true)});
    const ExprGen generated{Origin()};
    std::vector<Expression> arguments{args[0]};
    for (const std::string &group : env.user->groups) arguments.push_back(generated.make_string_literal(group));
    return gen.make_function_call("is_in", std::move(arguments));
}

} // namespace Vantrel::ExpressionSemantics
