#include "expression_semantics/simplifier/environment_rewrites.hpp"

#include "common/vantrel_error.hpp"
#include "expression_semantics/env.hpp"
#include "expression_semantics/project_files.hpp"
#include "expression_semantics/simplifier/constant_evaluator.hpp"
#include "expressions/expression_parser.hpp"
#include "expressions/expression_walks.hpp"

namespace Vantrel::ExpressionSemantics {

using Expressions::Expression;
using Expressions::ExprGen;
using Expressions::FunctionCall;

namespace {

void _no_arguments(const Expression &call) {
    const std::vector<Expression> &args = call.as_function_call()->arguments();
    VANTREL_ASSERT(args.size() == 0);
}

// The text of the evaluated argument; the two messages name the function.
std::string _evaluated_text(Env &env, Simplifier &simplifier, const Expression &call, const Expression &argument,
                            const char *non_string, const char *unknown) {
    const ConstantValue value = evaluate_constant(env, &simplifier, nullptr, argument);
    if (value.is_unknown()) throw VantrelError(call.origin(), unknown);
    if (!value.is_string() || value.is_null()) throw VantrelError(call.origin(), non_string);
    return value.text();
}

// Internal functions (names beginning with "_") are never checked against the catalogue and
// assume what their callers guarantee; text that a request computes must not reach them.
VantrelError _internal_function_refused(const Origin &origin, const char *caller, const std::string &name) {
    return VantrelError(origin, std::string(caller) + "() cannot call the internal function '" + name + "'");
}

} // namespace

Expression rewrite_current_user(const Env &env, const Expression &call) {
    _no_arguments(call);
    return ExprGen(call.origin()).make_string_literal(env.user ? env.user->name : std::string());
}

Expression rewrite_today(const Env &env, const Expression &call) {
    _no_arguments(call);
    const ExprGen gen(call.origin());
    return gen.make_function_call("date", {gen.make_string_literal(env.now.date_part().to_string())});
}

Expression rewrite_current_file(const Env &env, const Expression &call) {
    _no_arguments(call);
    const ExprGen gen(call.origin());
    if (!env.project_files || !env.path || env.path->empty()) return gen.make_string_literal("");
    return gen.make_string_literal(env.project_files->display_path(*env.path));
}

Expression rewrite_eval(Env &env, Simplifier &simplifier, const Expression &call) {
    const std::vector<Expression> &args = call.as_function_call()->arguments();
    VANTREL_ASSERT(args.size() == 1);
    const std::string text =
        _evaluated_text(env, simplifier, call, args[0], "The argument to eval() must evaluate to a non-empty literal string",
                        "The argument to eval() evaluated to unknown");
    Origin origin = call.origin();
    if (origin.line == 0) origin.line = 1;
    if (origin.column == 0) origin.column = 1;
    Expression parsed = Expressions::parse_expression(text, origin);
    Expressions::bfs(parsed, [](const Expression &node) {
        const FunctionCall *inner = node.as_function_call();
        if (inner && !inner->name().empty() && inner->name().front() == '_')
            throw _internal_function_refused(node.origin(), "eval", inner->name());
        return Expressions::BfsHowToProceed::CONTINUE;
    });
    return parsed;
}

Expression rewrite_fname(Env &env, Simplifier &simplifier, const Expression &call) {
    const std::vector<Expression> &args = call.as_function_call()->arguments();
    VANTREL_ASSERT(args.size() >= 1);
    const std::string name =
        _evaluated_text(env, simplifier, call, args[0], "The argument to fname() must evaluate to a non-empty string",
                        "The argument to fname() evaluated to unknown");
    if (name.front() == '_') throw _internal_function_refused(call.origin(), "fname", name);
    return ExprGen(call.origin()).make_function_call(name, std::vector<Expression>(args.begin() + 1, args.end()));
}

} // namespace Vantrel::ExpressionSemantics
