// The interpreter as the simplifier's constant evaluator: constant arguments of eval(), fname(),
// file_contents(), weekday() and column-name arguments written as expressions are computed by
// evaluate_value.
#pragma once

#include "expression_semantics/annotated/value.hpp"
#include "expression_semantics/simplifier/constant_evaluator.hpp"

namespace Vantrel::Table {
class TableBase;
class RawTable;
class WorkingSet;
} // namespace Vantrel::Table

namespace Vantrel::ExpressionSemantics::Evaluator {

// evaluate_value with the simplifier's record of rewrites for the texts of type errors (the
// simplifier may be null).
Value evaluate_value(Env &env, const Simplifier *simplifier, const Table::RawTable *table,
                     const Table::WorkingSet *working_set, const Expressions::Expression &expression);

// A value as the simplifier's rewrites read it. Datetimes and periods carry their raw number as
// an integer payload.
ConstantValue to_constant_value(const Value &value);

// The constant evaluator of the simplifier: evaluate_value over the table (any table is read
// through its columns). Expressions nested more deeply than the simplifier's own evaluator
// computes, and calls whose class is not registered yet, are left to that evaluator.
ConstantValue evaluate_constant_by_interpreter(Env &env, Simplifier *simplifier, const Table::TableBase *table,
                                               const Expressions::Expression &expression);

// Installs evaluate_constant_by_interpreter as the simplifier's constant evaluator (once per
// process; the simplifier's column-name evaluation goes through it too).
void install_interpreter_constant_evaluator();

} // namespace Vantrel::ExpressionSemantics::Evaluator
