// Checking calls of built-in functions against the catalogue before typing: the function must
// exist (an unknown name close to a known one gets a "Did you mean" suggestion) and the tokens of
// its arguments must lead its argument automaton to an accepting state.
#pragma once

#include "expression_semantics/catalogue/builtin_function.hpp"
#include "expressions/expression.hpp"

#include <cstddef>
#include <string_view>
#include <vector>

namespace Vantrel::Table {
class TableInfoForCalcCompiler;
}

namespace Vantrel::ExpressionSemantics {

class FunctionCallValidator {
public:
    using HoistedFunction = ExpressionSemantics::HoistedFunction;

    // The process-wide index of the built-in functions, built on first use from
    // builtin_catalogue_entries and read-only afterwards.
    static const FunctionSpecIndex &function_spec_index();

    // Checks one call; throws VantrelError when it fails. Names beginning with "_" are not
    // checked. The table info (may be null) gives value("column") the kind of the column.
    static void validate_call(const Expressions::FunctionCall &call, const Table::TableInfoForCalcCompiler *table_info,
                              const FunctionSpecIndex &index = function_spec_index());
    // Checks every call of the expression, a call before its arguments, depth first, left to
    // right; the first failure is thrown.
    static void validate_calls(const Expressions::Expression &expression,
                               const Table::TableInfoForCalcCompiler *table_info,
                               const FunctionSpecIndex &index = function_spec_index());

    // The optimal-string-alignment distance of two byte strings: the fewest single-byte
    // insertions, deletions, substitutions and swaps of two adjacent bytes, no substring edited
    // twice. The scratch rows grow when needed and are reused between calls.
    static std::size_t distance(std::string_view a, std::string_view b, std::vector<std::size_t> &scratch);
    static std::size_t distance(std::string_view a, std::string_view b);
};

} // namespace Vantrel::ExpressionSemantics
