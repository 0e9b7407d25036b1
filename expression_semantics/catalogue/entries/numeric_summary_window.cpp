// Catalogue entries: the mathematical functions, the summaries from skewness to sum and the row, window and side-table
// functions.
#include "expression_semantics/catalogue/entries/catalogue_tables.hpp"

namespace Vantrel::ExpressionSemantics::CatalogueTables {

std::vector<EntryDefinition> numeric_summary_and_window_functions() {
    return {
        {{HoistedFunction("pow", K::Double,
                          {P{.name = "base", .value_kind = K::Number}, P{.name = "exponent", .value_kind = K::Number}},
                          {},
                          "Compute one number raised to the power of another.")}},
        {{HoistedFunction("random", K::Double,
                          {},
                          {.order_dependent = true, .calls_runtime = true},
                          "Compute a random real number between 0 and 1.")}},
        {{HoistedFunction("round", K::Double,
                          {P{.name = "value", .value_kind = K::Number},
                           P{.optional = true, .name = "unit", .value_kind = K::Number, .default_text = "default `1`"}},
                          {},
                          "Compute a number rounded to the nearest integer, or to a given      "
                          "unit.")}},
        {{HoistedFunction("sign", K::Integer,
                          {P{.name = "value", .value_kind = K::Number}},
                          {.simplified_away = true},
                          "Compute the sign (-1, 0, or 1) of a number.")}},
        {{HoistedFunction("sin", K::Double,
                          {P{.name = "angle_radians", .value_kind = K::Number}},
                          {.handles_bad_arguments = true},
                          "Compute the sine of an angle (measured in radians).")}},
        {{HoistedFunction("sqrt", K::Double,
                          {P{.name = "value", .value_kind = K::Number}},
                          {.handles_bad_arguments = true},
                          "Compute the square root of a number.")}},
        {{HoistedFunction("tan", K::Double,
                          {P{.name = "angle_radians", .value_kind = K::Number}},
                          {.handles_bad_arguments = true},
                          "Compute the tangent of an angle (measured in radians).")}},
        {{HoistedFunction("trunc", K::Double,
                          {P{.name = "value", .value_kind = K::Number}},
                          {},
                          "Compute the nearest integer not greater in magnitude than a      number.")}},
        {{HoistedFunction("skewness", K::Double,
                          {P{.name = "expression", .value_kind = K::Number, .argument_kind = "row-expression"}},
                          {.is_summary = true, .simplified_away = true},
                          "Evaluate the given expression on all rows and return      the sample "
                          "skewness.")}},
        {{HoistedFunction("slope", K::Double,
                          {P{.name = "Y", .value_kind = K::Number, .argument_kind = "row-expression"},
                           P{.name = "X", .value_kind = K::Number, .argument_kind = "row-expression"}},
                          {.is_summary = true, .simplified_away = true},
                          "Calculate the slope of a simple least-squares linear    regression of "
                          "two columns.")}},
        {{HoistedFunction("some", K::Boolean,
                          {P{.name = "condition", .value_kind = K::Boolean}},
                          {.is_summary = true},
                          "Summary function that returns true if the condition is true on    at "
                          "least one row.")}},
        {{HoistedFunction("stddev", K::Double,
                          {P{.name = "expression", .value_kind = K::Number, .argument_kind = "row-expression"}},
                          {.is_summary = true, .simplified_away = true},
                          "Evaluate the given expression on all rows and return      the corrected "
                          "sample standard deviation.")}},
        {{HoistedFunction("stddevp", K::Double,
                          {P{.name = "expression", .value_kind = K::Number, .argument_kind = "row-expression"}},
                          {.is_summary = true, .simplified_away = true},
                          "Evaluate the given expression on all rows and return      the "
                          "population standard deviation.")}},
        {{HoistedFunction("string_agg", K::String,
                          {P{.name = "expression", .value_kind = K::String, .description = "The column expression"},
                           P{.optional = true, .name = "delimiter", .value_kind = K::String, .description = "The string to put between all but the last pairs of strings. The default is \", \""},
                           P{.optional = true, .name = "final_delimiter", .value_kind = K::String, .description = "The string to put between the last pairs of strings. The default is the value for `delimiter`"},
                           P{.optional = true, .name = "include_nulls", .value_kind = K::Boolean, .description = "Whether or not to include nulls in the output. The default is false"}},
                          {.is_summary = true, .uses_accumulator = true},
                          "Produces a string from multiple strings by putting the given delimiter "
                          "between them")}},
        {{HoistedFunction("sum", K::Number,
                          {P{.name = "expression", .value_kind = K::Number, .argument_kind = "row-expression"}},
                          {.is_summary = true, .uses_accumulator = true},
                          "Evaluate the given expression on every row and add up the      results.")}},
        {{HoistedFunction("previous", K::Any,
                          {P{.name = "expression", .value_kind = K::Any}, P{.name = "start", .value_kind = K::Any}},
                          {.order_dependent = true, .handles_bad_arguments = true},
                          "Return the previous value of the current containing expression.",
                          "Helper for cumulative columns. This returns the value of      the cell "
                          "in the previous row on the same column in the output window      "
                          "currently being filled, or the start value if there is no previous      "
                          "row.")}},
        {{HoistedFunction("rank", K::Integer,
                          {P{.name = "value", .value_kind = K::Any, .argument_kind = "summary-expression"},
                           P{.optional = true, .name = "...", .value_kind = K::String, .argument_kind = "column-name", .names_dimension = true}},
                          {.is_summary = true, .uses_side_table = true, .order_dependent = true},
                          "Rank the result of the given expression within the      breaks for the "
                          "given dimensions.")}},
        {{HoistedFunction("rank_in", K::Integer,
                          {P{.name = "break-on", .value_kind = K::String, .argument_kind = "column-name", .names_dimension = true},
                           P{.name = "sort-on", .value_kind = K::String, .argument_kind = "column-name", .names_dimension = true}},
                          {.is_summary = true, .uses_side_table = true, .order_dependent = true})}},
        {{HoistedFunction("row_count", K::Integer,
                          {},
                          {.is_summary = true, .order_dependent = true},
                          "Return the number of rows in the current window.")}},
        {{HoistedFunction("row_number", K::Integer,
                          {},
                          {.order_dependent = true, .handles_bad_arguments = true},
                          "Return the row number in the current window of the cell      being "
                          "filled.")}},
        {{HoistedFunction("squash", K::Any,
                          {P{.name = "expression", .value_kind = K::Any, .description = "The summary expression to run on the side table", .argument_kind = "summary-expression"},
                           P{.optional = true, .name = "...", .value_kind = K::Any, .description = "Dimension name(s) or expression(s) to multitab the side table on.", .argument_kind = "column-name"}},
                          {.is_summary = true, .uses_side_table = true},
                          "Computes a summary expression in a side table, or summarizes the result "
                          "of another squash so it can be brought into the main table.")}},
        {{HoistedFunction("squash_right", K::Any,
                          {P{.name = "expression", .value_kind = K::Any, .description = "The summary expression to run on the side table", .argument_kind = "summary-expression"},
                           P{.optional = true, .name = "number", .value_kind = K::Integer, .description = "How many dimensions (from the right) of the main table to remove in the side table."}},
                          {.is_summary = true, .uses_side_table = true},
                          "Computes a summary expression in a side table, or summarizes the result "
                          "of another squash so it can be brought into the main table.")}},
        {{HoistedFunction("top", K::Any,
                          {P{.name = "expression", .value_kind = K::Any, .argument_kind = "summary-expression"}},
                          {.uses_side_table = true, .handles_bad_arguments = true},
                          "Run a summary expression over all records in the Osprel.",
                          "See also `parent()` and `filter()`.")}},
    };
}

} // namespace Vantrel::ExpressionSemantics::CatalogueTables
