// A small catalogue for the tests of the semantic utilities and the call checking: entries built
// from the signatures of a few built-in functions, independent of the process-wide catalogue.
#pragma once

#include "expression_semantics/catalogue/builtin_function.hpp"
#include "expression_semantics/env.hpp"
#include "expressions/expression.hpp"
#include "expressions/expression_parser.hpp"
#include "table/table_info_for_calc_compiler.hpp"

#include <string>
#include <utility>
#include <vector>

namespace Vantrel::ExpressionSemantics::Testing {

// The entry of one function of the test catalogue (InternalError for another name).
const BuiltinFunction &test_entry(const std::string &name);
// The test catalogue: in catalogue order _dimension_match, _info_helper, _let, _letref,
// _previous, _squashcount, abs, average, calc, count, date, dimcount, dimsum, extract, now,
// offset, period, period_end, previous, rank, sqrt, value, and a few names that test the
// suggestion order.
const FunctionSpecIndex &test_catalogue();

// The process-wide catalogue of the built-in functions.
const FunctionSpecIndex &real_catalogue();
// The entry of a name in a catalogue (InternalError for a name it lacks).
const BuiltinFunction &entry_in(const FunctionSpecIndex &index, const std::string &name);
// The test catalogue and the real one, each with a name for the failure messages: for the cases
// that hold on both.
std::vector<std::pair<std::string, const FunctionSpecIndex *>> both_catalogues();

// Parses at the origin t.calc:1:1, so that every node carries its own column.
Expressions::Expression parse(const std::string &text);
// The call of a parsed call text.
const Expressions::FunctionCall &call_of(const Expressions::Expression &expression);

// A table with the columns d (date), dt (datetime), i (integer), f (fixed100), x (double),
// s (string), p (period), b (boolean).
const Table::TableInfoForCalcCompiler &typed_table_info();

// An environment whose logger keeps its entries and prints nothing.
Env quiet_env();

} // namespace Vantrel::ExpressionSemantics::Testing
