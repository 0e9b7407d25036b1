// The tables of the built-in function catalogue, one function per group of functions. Each gives
// the entries of its group as written: the overloads with their parameters, flags and texts, and
// the deprecation texts of the deprecated overloads. Texts are kept exactly, runs of blanks
// included. The argument automata are not written down: they are derived from the overloads when
// the entries are built (builtin_catalogue.cpp), which also puts the entries in catalogue order.
#pragma once

#include "expression_semantics/catalogue/builtin_function.hpp"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace Vantrel::ExpressionSemantics::CatalogueTables {

// One entry as a table gives it.
struct EntryDefinition {
    std::vector<HoistedFunction> signatures;
    // The warning texts of the deprecated overloads, by overload index.
    std::map<std::size_t, std::string> deprecations = {};
};

// Short names for the tables.
using K = BuiltinValueKind;
using P = BuiltinParameter;

// The keyword lists of interval arguments.
// "year", "half", "tertile", "quarter", "month", "week", "day".
const std::vector<std::string> &interval_words();
// The interval words and "year_day".
const std::vector<std::string> &extract_words();
// The interval words and "hour", "minute", "second".
const std::vector<std::string> &offset_words();

// The internal functions and abs to build_timestamp.
std::vector<EntryDefinition> internal_functions_and_abs_to_build_timestamp();
// calc to double and the two osprel property functions.
std::vector<EntryDefinition> reference_conditional_date_and_text_functions();
// change_dim, const, count, dimcount and the dimension summaries.
std::vector<EntryDefinition> dimension_and_other_summaries();
// elapsed_time to format_timevalue.
std::vector<EntryDefinition> elapsed_time_to_format_timevalue();
// geomean to length.
std::vector<EntryDefinition> geomean_to_length();
// levenshtein to percentile, the date and time functions aside.
std::vector<EntryDefinition> levenshtein_to_percentile();
// lymtd to period_type: the date, time and period functions.
std::vector<EntryDefinition> date_time_and_period_functions();
// pow to trunc, skewness to sum, previous to top.
std::vector<EntryDefinition> numeric_summary_and_window_functions();
// regexp to trim.
std::vector<EntryDefinition> string_and_pattern_functions();
// quarter to today, the table property functions and switch.
std::vector<EntryDefinition> date_time_property_and_control_functions();
// The ts_ functions.
std::vector<EntryDefinition> time_series_functions();
// ucount to ytd.
std::vector<EntryDefinition> ucount_to_ytd();

} // namespace Vantrel::ExpressionSemantics::CatalogueTables
