// switch(subject, key1, value1, ..., keyk, valuek, default) is never evaluated as a call: the
// rewrite replaces it by the value a literal subject selects, by _stringswitch() over an all-text
// table, by a binary search tree of if() over text keys, or by a chain of if(subject = key, ...).
// Every shape gives the switch's own result: a null subject meets only a null key, so where "="
// would take a null number for 0 or a null boolean for false the chain tests notnull() as well.
#pragma once

#include "expression_semantics/utils/function_rewriter.hpp"
#include "expression_semantics/utils/let_bindings.hpp"
#include "expressions/expression.hpp"

#include <string>
#include <utility>
#include <vector>

namespace Vantrel::ExpressionSemantics {

struct Env;

// A key's text and the value chosen for it.
using SwitchLabel = std::pair<std::string, Expressions::Expression>;

// Sorts the labels as "<" orders texts when the expression runs: by the environment's collator,
// texts it ranks equal by their bytes. Equal texts keep their order.
void sort_switch_labels(const Env &env, std::vector<SwitchLabel> &labels);

// The rewritten switch, or the call itself. Fewer than four arguments is an assertion failure, an
// odd number "switch() takes an even number of arguments" at the call.
Expressions::Expression rewrite_switch(const Env &env, const Expressions::Expression &call, const LetBindings &bindings,
                                       ColumnTyper typer);

} // namespace Vantrel::ExpressionSemantics
