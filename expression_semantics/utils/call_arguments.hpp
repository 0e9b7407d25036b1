// The arguments of a built-in call as the catalogue sees them before typing: their tokens, the
// overload they select, and the column names they spell in column-name positions.
#pragma once

#include "common/name.hpp"
#include "common/vantrel_error.hpp"
#include "expression_semantics/catalogue/builtin_function.hpp"
#include "expression_semantics/catalogue/function_call_validator.hpp"
#include "expression_semantics/env.hpp"
#include "expressions/expression.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Table {
class TableInfoForCalcCompiler;
}

namespace Vantrel::ExpressionSemantics {

// Receives one column name with where it was written, the overload of the call and the
// argument position.
using ColumnNameCallback =
    std::function<void(Name column, Origin origin, const HoistedFunction &signature, std::size_t argument_index)>;

// One token per argument, in order, flagged when the argument is a string literal. A call of
// value("column") takes the kind of the column when table info is given; a nested call the
// result kind its overloads share (datetime and mixed kinds give Unknown); "/" gives Double, the
// comparisons and and/or Boolean, other operators Unknown.
ArgumentTokens tokenize_arguments(const Expressions::FunctionCall &call, const Table::TableInfoForCalcCompiler *table_info,
                                  const FunctionSpecIndex &index = FunctionCallValidator::function_spec_index());

// The overload the call selects: the only one of a function with one, else the one the
// automaton accepts the call's tokens (without table info) with; null when there is none or the
// function is unknown.
const HoistedFunction *find_overload(const Expressions::FunctionCall &call,
                                     const FunctionSpecIndex &index = FunctionCallValidator::function_spec_index());

// The argument positions whose parameter has the role "column-name", in order; after the
// parameters, every further position when the last parameter is a repeating column name. A null
// signature lets find_overload choose; no signature gives none.
std::vector<std::size_t> column_name_argument_indices(
    const Expressions::FunctionCall &call, const HoistedFunction *signature,
    const FunctionSpecIndex &index = FunctionCallValidator::function_spec_index());

// Calls the callback for each column name the call's arguments spell: a string literal, value()
// of a string literal, or a constant string expression without calc (evaluated through the
// installed constant evaluator with a logger that drops everything; a position whose evaluation
// fails is passed over). Any other literal in a column-name position raises "Column name
// argument must be a literal string" at it. The string literals of _squashcount are column names.
void visit_column_name_arguments(Env &env, const Expressions::FunctionCall &call, ColumnNameCallback callback,
                                 const FunctionSpecIndex &index = FunctionCallValidator::function_spec_index());

// The evaluation of a column-name argument written as a constant expression: simplified with the
// standard rewrite table and evaluated over no table. Receives a copy of the environment whose
// logger drops every entry; returns the text when the value is a string value that is neither
// null nor unknown, else nothing. VantrelErrors other than internal errors mean "no column name".
//
// The simplifier and the interpreter install it at start-up (before any expression is
// processed). While none is installed, such arguments name no column: only literal names and
// value() of literal names are found.
using ConstantStringEvaluator = std::optional<std::string> (*)(Env &quiet_env, const Expressions::Expression &argument);

// Installs the evaluator process-wide and returns the one it replaces (null when none).
ConstantStringEvaluator install_constant_string_evaluator(ConstantStringEvaluator evaluator);
ConstantStringEvaluator installed_constant_string_evaluator();

} // namespace Vantrel::ExpressionSemantics
