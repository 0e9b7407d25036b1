#include "expression_semantics/simplifier/simplifier_functions.hpp"

#include "expression_semantics/env.hpp"
#include "expression_semantics/simplifier/boolean_rewrites.hpp"
#include "expression_semantics/simplifier/calendar_rewrites.hpp"
#include "expression_semantics/simplifier/conditional_rewrites.hpp"
#include "expression_semantics/simplifier/environment_rewrites.hpp"
#include "expression_semantics/simplifier/file_contents_rewrite.hpp"
#include "expression_semantics/simplifier/simplifier.hpp"
#include "expression_semantics/simplifier/string_list_rewrites.hpp"
#include "expression_semantics/simplifier/switch_rewrite.hpp"

namespace Vantrel::ExpressionSemantics {

using Expressions::Expression;

namespace {

// A rewrite of the call alone.
RewriteCallback _call_only(Expression (*rewrite)(const Expression &)) {
    return [rewrite](const Expression &call, const LetBindings &, ColumnTyper) { return rewrite(call); };
}

} // namespace

FunctionRewriter make_simplifier_functions(Env &env, Simplifier &simplifier) {
    FunctionRewriter table;
    Env *const environment = &env;
    const std::weak_ptr<Simplifier::SimplifierData> state = simplifier._data;
    // The simplifier of an eval() or fname() entry: a handle on the state that runs the rewrite.
    auto handle = [state]() {
        std::shared_ptr<Simplifier::SimplifierData> data = state.lock();
        VANTREL_ASSERT(data != nullptr);
        return Simplifier(std::move(data));
    };

    table.add("case", _call_only(&rewrite_case), "");
    table.add("switch",
              [environment](const Expression &call, const LetBindings &bindings, ColumnTyper typer) {
                  return rewrite_switch(*environment, call, bindings, std::move(typer));
              },
              "");
    table.add("match", _call_only(&rewrite_match), "");
    table.add("coalesce", _call_only(&rewrite_coalesce), "");
    table.add("concat", [](const Expression &call, const LetBindings &, ColumnTyper typer) { return rewrite_concat(call, typer); }, "");
    table.add("rsubstr", _call_only(&rewrite_rsubstr), "");
    table.add("is_in_list", _call_only(&rewrite_is_in_list), "");
    table.add("_verbose", _call_only(&rewrite_verbose), "");
    table.add("current_user",
              [environment](const Expression &call, const LetBindings &, ColumnTyper) { return rewrite_current_user(*environment, call); }, "");
    table.add("today", [environment](const Expression &call, const LetBindings &, ColumnTyper) { return rewrite_today(*environment, call); },
              "");
    table.add("group_match",
              [environment](const Expression &call, const LetBindings &, ColumnTyper) { return rewrite_group_match(*environment, call); }, "");
    table.add("current_file",
              [environment](const Expression &call, const LetBindings &, ColumnTyper) { return rewrite_current_file(*environment, call); }, "");
    table.add("eval",
              [environment, handle](const Expression &call, const LetBindings &, ColumnTyper) {
                  Simplifier simplifier = handle();
                  return rewrite_eval(*environment, simplifier, call);
              },
              "");
    table.add("fname",
              [environment, handle](const Expression &call, const LetBindings &, ColumnTyper) {
                  Simplifier simplifier = handle();
                  return rewrite_fname(*environment, simplifier, call);
              },
              "");
    table.add("or", _call_only(&rewrite_or), "");
    table.add("and", _call_only(&rewrite_and), "");
    table.add("if", &rewrite_if, "");
    table.add("file_contents",
              [environment](const Expression &call, const LetBindings &, ColumnTyper) { return rewrite_file_contents(*environment, call); }, "");
    table.add("period", [](const Expression &call, const LetBindings &, ColumnTyper) { return rewrite_period(call); }, "");
    table.add("weekday",
              [environment](const Expression &call, const LetBindings &bindings, ColumnTyper) {
                  return rewrite_weekday(*environment, call, bindings);
              },
              "");
    return table;
}

} // namespace Vantrel::ExpressionSemantics
